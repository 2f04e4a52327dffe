#include "dialogs/qt/pin_edit.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>

namespace kolvane::dialogs {
namespace {

// Shows each hidden character as "*", as a Windows password edit does.
class AsteriskStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

bool IsCaretKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
}

}  // namespace

PinEdit::PinEdit(PinEntryDialog& model, QWidget* parent) : QLineEdit(parent), m_model(model) {
  auto* asterisks = new AsteriskStyle;
  asterisks->setParent(this);
  setStyle(asterisks);
  setEchoMode(QLineEdit::Password);
  setMaxLength(PinEntryDialog::kMaxDigits);
  setAcceptDrops(false);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

PinEditState PinEdit::State() const {
  if (hasSelectedText()) {
    int s = selectionStart();
    return {static_cast<int>(text().size()), s, s + static_cast<int>(selectedText().size())};
  }
  return {static_cast<int>(text().size()), cursorPosition(), cursorPosition()};
}

void PinEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const auto mods = event->modifiers() & ~Qt::KeypadModifier;
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
      key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    event->ignore();  // the dialog's
    return;
  }
  event->accept();
  // Shift alone leaves a key what it is (a selection made with Shift+arrows is corrected with
  // Shift still held); with any other modifier Backspace, Delete and characters do nothing.
  const bool plain = (mods & ~Qt::ShiftModifier) == Qt::NoModifier;
  if (IsCaretKey(key) && !(mods & Qt::AltModifier)) {
    QLineEdit::keyPressEvent(event);
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (!plain) {
    return;
  } else if (key == Qt::Key_Backspace) {
    Apply(m_model.FilterChar(PinEntryDialog::kBackspace, State()), &QLineEdit::backspace);
  } else if (key == Qt::Key_Delete) {
    Apply(m_model.FilterDeleteKey(State()), &QLineEdit::del);
  } else if (event->text().size() == 1) {
    Apply(m_model.FilterChar(event->text()[0].unicode(), State()), &QLineEdit::backspace);
  }
}

// Whatever the model recorded, the edit does too, so that both change together or neither does.
void PinEdit::Apply(EditAction action, void (QLineEdit::*removeKey)()) {
  switch (action) {
    case EditAction::Discard:
      return;
    case EditAction::InsertStar:
      insert(QStringLiteral("*"));
      return;
    case EditAction::Apply:
      (this->*removeKey)();
      return;
  }
}

void PinEdit::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }
void PinEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }
void PinEdit::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }
void PinEdit::dragMoveEvent(QDragMoveEvent* event) { event->ignore(); }
void PinEdit::dropEvent(QDropEvent* event) { event->ignore(); }

// The middle button pastes the X selection.
void PinEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) return event->accept();
  QLineEdit::mousePressEvent(event);
}
void PinEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) return event->accept();
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace kolvane::dialogs
