#include "dialogs/qt/dialog_window.h"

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
  for (const auto& c : m_template.controls) {
    if (c.cls != ControlClass::Button || (c.style & 0xF) == style::kOwnerDraw) continue;
    auto* button = new QPushButton(
        QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size())), this);
    button->setObjectName(QStringLiteral("button%1").arg(c.id));
    button->setAutoDefault(false);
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
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (!m_background.isNull()) painter.fillRect(event->rect(), QBrush(m_background));
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) return event->ignore();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Ok();
      return;
    case Qt::Key_Escape:
      reject();
      return;
    default:
      event->ignore();  // characters sent to the window itself are no keys
  }
}

}  // namespace kolvane::dialogs
