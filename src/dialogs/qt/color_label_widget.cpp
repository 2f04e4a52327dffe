/*
 * Copies the label's text, colour and place once, at construction, and turns its style into a
 * DrawText format that each paint maps to Qt flags. Ellipsis formats have no such flag, so
 * painting shortens the text first.
 */
#include "dialogs/qt/color_label_widget.h"

#include <QPainter>

#include "dialogs/color_label.h"

namespace kolvane::dialogs {

ColorLabelWidget::ColorLabelWidget(const PromptLabel& label, QWidget* parent)
    : QWidget(parent),
      m_text(QString::fromStdString(label.text)),
      m_format(ColorLabelFormat(label.style)) {
  Rgb rgb = ColorRefToRgb(label.color);
  m_color = QColor(rgb.r, rgb.g, rgb.b);
  setGeometry(label.rect.left, label.rect.top, label.rect.width, label.rect.height);
  // Clicks on the label go to the dialog beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (parent) setFont(parent->font());
}

int ColorLabelWidget::QtFlags(uint32_t f) {
  namespace dt = draw_text;
  int flags = (f & dt::kCenter)  ? Qt::AlignHCenter
              : (f & dt::kRight) ? Qt::AlignRight
                                 : Qt::AlignLeft;
  flags |= (f & dt::kSingleLine) ? Qt::TextSingleLine : 0;
  // Vertical centring counts only for a single line: kCenter | kVCenter without kSingleLine gives
  // AlignHCenter | AlignTop.
  flags |= (f & dt::kVCenter) && (f & dt::kSingleLine) ? Qt::AlignVCenter : Qt::AlignTop;
  flags |= (f & dt::kWordBreak) ? Qt::TextWordWrap : 0;
  // Unless kNoPrefix is set, "&" is not drawn but underlines the next character.
  flags |= (f & dt::kNoPrefix) ? 0 : Qt::TextShowMnemonic;
  return flags;
}

void ColorLabelWidget::paintEvent(QPaintEvent*) {
  namespace dt = draw_text;
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(m_color);
  QString text = m_text;
  if (m_format & (dt::kEndEllipsis | dt::kPathEllipsis | dt::kWordEllipsis)) {
    // A path ellipsis wins when several are set.
    Qt::TextElideMode mode = (m_format & dt::kPathEllipsis) ? Qt::ElideMiddle : Qt::ElideRight;
    text = painter.fontMetrics().elidedText(text, mode, width());
  }
  painter.drawText(rect(), QtFlags(m_format), text);
}

}  // namespace kolvane::dialogs
