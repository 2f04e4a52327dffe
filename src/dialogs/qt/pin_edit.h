#pragma once
#include <QLineEdit>

#include "dialogs/pin_entry.h"

namespace kolvane::dialogs {

// The PIN edit: digits become "*" with their keypad button recorded in the model, Backspace and
// Delete drop the recorded keys they remove, caret keys move and select; every other way text
// could change (other characters, paste, cut, undo, drag and drop, input methods, middle-click)
// is refused, so the edit and the model stay in step.
class PinEdit : public QLineEdit {
 public:
  PinEdit(PinEntryDialog& model, QWidget* parent);
  PinEditState State() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Applies the model's answer to a key; `removeKey` is the edit's own way of applying it.
  void Apply(EditAction action, void (QLineEdit::*removeKey)());

  PinEntryDialog& m_model;
};

}  // namespace kolvane::dialogs
