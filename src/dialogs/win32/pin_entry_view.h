#pragma once
#include "dialogs/pin_entry.h"
#include "dialogs/win32/dialog_frame.h"
#include "dialogs/win32/pin_edit.h"

namespace kolvane::dialogs::win32 {

// Template 104: the shuffled owner-drawn keypad, the PIN edit, OK, Clear and Cancel.
class PinEntryView : public DialogFrame {
 public:
  PinEntryView(HINSTANCE module, const std::string& prompt, RandomSource& random);
  // False when the keypad could not be dealt: the dialog must not be shown.
  bool Dealt() const { return m_dealt; }
  // After IDOK.
  void GetPinBlock(PinBlock& out) const { m_model.GetPinBlock(out); }

 protected:
  bool OnInit() override;
  void OnShown() override;
  bool OnCommand(int id, int code) override;
  void OnDrawItem(const DRAWITEMSTRUCT& item) override;
  void Ok() override;

 private:
  void ClickKey(int id);
  void Clear();

  PinEntryDialog m_model;
  bool m_dealt;
  PinEdit m_editPin;
};

}  // namespace kolvane::dialogs::win32
