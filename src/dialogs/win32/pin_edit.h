#pragma once
#include <windows.h>

#include "dialogs/pin_entry.h"

namespace kolvane::dialogs::win32 {

// The PIN edit's message pre-translation: digits become "*" with their keypad button recorded in
// the model, Backspace and Delete drop the recorded keys they remove, caret keys move and
// select; Backspace and Delete with Shift act as the plain keys and with Ctrl or Alt do nothing;
// every other way its text could change (other characters, paste, cut, undo, input methods) is
// swallowed, so the edit and the model stay in step.
class PinEdit {
 public:
  PinEdit() = default;
  ~PinEdit();
  PinEdit(const PinEdit&) = delete;
  PinEdit& operator=(const PinEdit&) = delete;

  void Attach(HWND edit, PinEntryDialog& model);
  PinEditState State() const;
  HWND Window() const { return m_hwnd; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR self);
  LRESULT Filter(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Delete(LPARAM lParam);
  // Lets the edit apply `message` as the model's answer says.
  LRESULT Apply(EditAction action, UINT message, WPARAM wParam, LPARAM lParam);

  HWND m_hwnd = nullptr;
  PinEntryDialog* m_model = nullptr;
};

}  // namespace kolvane::dialogs::win32
