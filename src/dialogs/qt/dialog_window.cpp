#include "dialogs/qt/dialog_window.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include "dialogs/qt/background.h"
#include "dialogs/qt/color_label_widget.h"
#include "dialogs/qt/fonts.h"

namespace kolvane::dialogs {

DialogWindow::DialogWindow(const DialogTemplate& dialog)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_template(dialog),
      m_units(DialogBaseUnits(dialog)),
      m_background(BackgroundPixmap()) {
  setModal(true);
  setFont(DialogFont(dialog));
  PixelRect size = DialogUnitsToPixels(0, 0, dialog.cx, dialog.cy, m_units);
  setFixedSize(size.width, size.height);
}

QRect DialogWindow::ControlRect(int id) const {
  const ControlTemplate* c = m_template.Find(id);
  if (!c) return {};
  PixelRect r = DialogUnitsToPixels(c->x, c->y, c->cx, c->cy, m_units);
  return {r.left, r.top, r.width, r.height};
}

QPushButton* DialogWindow::Button(int id) const {
  return findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}

void DialogWindow::AddButtons() {
  bool hasDefault = false;
  for (const auto& c : m_template.controls) {
    hasDefault =
        hasDefault || (c.cls == ControlClass::Button && (c.style & 0xF) == style::kDefPushButton);
  }
  for (const auto& c : m_template.controls) {
    if (c.cls != ControlClass::Button || (c.style & 0xF) == style::kOwnerDraw) continue;
    auto* button = new QPushButton(
        QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size())), this);
    button->setObjectName(QStringLiteral("button%1").arg(c.id));
    // A focused push button is the one Enter presses, and it shows itself as the default; in a
    // template without a default button none may pose as one (Enter is OK on no button).
    button->setAutoDefault(hasDefault);
    button->setDefault((c.style & 0xF) == style::kDefPushButton);
    Place(button, c.id);
    if (c.id == kIdOk) connect(button, &QPushButton::clicked, this, [this] { Ok(); });
    if (c.id == kIdCancel) connect(button, &QPushButton::clicked, this, &QDialog::reject);
  }
}

void DialogWindow::AddLabel(const PromptLabel& label) {
  m_label = new ColorLabelWidget(label, this);
}

void DialogWindow::Place(QWidget* widget, int id) {
  widget->setParent(this);
  widget->setGeometry(ControlRect(id));
  m_placed[id] = widget;
}

void DialogWindow::FollowTemplateTabOrder() {
  QWidget* previous = nullptr;
  for (const auto& c : m_template.controls) {
    auto placed = m_placed.find(c.id);
    if (!(c.style & style::kTabStop) || placed == m_placed.end()) continue;
    if (previous) setTabOrder(previous, placed->second);
    previous = placed->second;
  }
}

void DialogWindow::showEvent(QShowEvent* event) {
  FollowTemplateTabOrder();
  QDialog::showEvent(event);
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!m_background.isNull()) painter.fillRect(event->rect(), QBrush(m_background));
  // The modal frame: a thin line, so that the edges show over a white page.
  painter.setPen(kFrameColor);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) return event->ignore();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A focused button that let Enter pass (a keypad key) is pressed; on no button it is OK.
      if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
        button->click();
      } else {
        Ok();
      }
      return;
    case Qt::Key_Escape:
      reject();
      return;
    default:
      event->ignore();  // characters sent to the window itself are no keys
  }
}

}  // namespace kolvane::dialogs
