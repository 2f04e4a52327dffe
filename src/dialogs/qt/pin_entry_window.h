#pragma once
#include <vector>

#include "dialogs/pin_entry.h"
#include "dialogs/qt/dialog_window.h"

namespace kolvane::dialogs {

class PinEdit;
class PinDigitButtonWidget;

// Template 104: the shuffled keypad, the PIN edit, OK, Clear and Cancel.
class PinEntryWindow : public DialogWindow {
 public:
  PinEntryWindow(const std::string& prompt, RandomSource& random);
  // After the dialog was accepted.
  void GetPinBlock(PinBlock& out) const { m_model.GetPinBlock(out); }
  PinEdit* Edit() const { return m_edit; }
  // False when the keypad could not be dealt: the window must not be shown.
  bool Dealt() const { return m_dealt; }
  // The keys recorded for the edit's asterisks.
  int RecordedKeys() const { return m_model.RecordedKeys(); }
  // The key showing `digit`.
  PinDigitButtonWidget* KeyShowing(int digit) const;

 protected:
  void Ok() override;
  void showEvent(QShowEvent* event) override;

 private:
  void ClickKey(int id);
  void Clear();
  void WarnTooShort();

  PinEntryDialog m_model;
  bool m_dealt = false;
  PinEdit* m_edit;
  std::vector<PinDigitButtonWidget*> m_keys;
};

}  // namespace kolvane::dialogs
