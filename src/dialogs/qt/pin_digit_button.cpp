#include "dialogs/qt/pin_digit_button.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace kolvane::dialogs {

PinDigitButtonWidget::PinDigitButtonWidget(const PinDigitButton& key, QWidget* parent)
    : QAbstractButton(parent), m_key(key) {
  // Clicks must leave the focus, and so the selection, in the PIN edit.
  setFocusPolicy(Qt::TabFocus);
  setObjectName(QStringLiteral("key%1").arg(key.Id()));
}

void PinDigitButtonWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton face;
  face.initFrom(this);
  face.state = QStyle::State_Raised | QStyle::State_Enabled;
  face.rect = rect();
  style()->drawControl(QStyle::CE_PushButtonBevel, &face, &painter, this);
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(rect().adjusted(8, 5, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   QString::number(m_key.GetDigit()));
  // A key reached with Tab shows it, as Enter and Space press it. Only the keyboard can give a
  // key the focus, so the focus is always the keyboard's to show.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace kolvane::dialogs
