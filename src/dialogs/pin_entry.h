#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "dialogs/dialog_runner.h"
#include "dialogs/random_source.h"

namespace kolvane::dialogs {

// One keypad button and the digit dealt to it.
class PinDigitButton {
 public:
  explicit PinDigitButton(int id = 0) : m_nId(id) {}
  int Id() const { return m_nId; }
  // Views show this digit instead of the template's caption.
  void SetDigit(int d) { m_nDigit = d; }
  // -1 before the deal.
  int GetDigit() const { return m_nDigit; }

 private:
  int m_nId;
  int m_nDigit = -1;
};

// The PIN edit as the view sees it right before a key changes it. With nothing selected
// selStart == selEnd is the caret.
struct PinEditState {
  int length = 0;
  int selStart = 0;
  int selEnd = 0;
};

// What the view does with a key after the model took it.
enum class EditAction {
  Discard,     // drop the key; the edit stays as it is
  InsertStar,  // put one "*" in place of the selection, or at the caret
  Apply,       // let the edit apply the key (Backspace, Delete) as usual
};

// The keypad dialog's state and rules, free of any toolkit: the view forwards clicks, keys and
// the edit's state, and applies the returned EditAction to its edit, so that for every asterisk
// m_apKeys holds the button it stands for. Digits exist as text nowhere.
class PinEntryDialog {
 public:
  static constexpr int kMinDigits = 6;
  static constexpr int kMaxDigits = 12;
  // Masks no digit onto a digit, 8 or 0x2E: a plain digit reaching HandleKeyChar is no key.
  static constexpr uint32_t DigitKeyMask = 0x50;
  static constexpr uint32_t kBackspace = 8;
  static constexpr uint32_t kDelete = 0x2E;
  // m_btnDigit's bound order, and the deal order.
  static constexpr std::array<int, 10> kBoundOrder = {1010, 1009, 1008, 1007, 1006,
                                                      1005, 1004, 1003, 1002, 1011};
  static constexpr std::array<int, 10> kDealOrder = {1011, 1002, 1003, 1004, 1005,
                                                     1006, 1007, 1008, 1009, 1010};

  explicit PinEntryDialog(RandomSource& random);
  ~PinEntryDialog();
  PinEntryDialog(const PinEntryDialog&) = delete;
  PinEntryDialog& operator=(const PinEntryDialog&) = delete;

  // Empty keeps the default prompt.
  void SetPrompt(const std::string& prompt);
  const std::string& Prompt() const { return m_strPrompt; }

  // Deals 0 to 9 onto the buttons in kDealOrder, each draw repeated until unused. False when
  // the random source failed or kMaxDealDraws draws did not deal all ten: the keypad must then
  // not be shown.
  [[nodiscard]] bool DealDigits();
  // A fair source deals the ten digits in about 29 draws; 1000 fail with a chance of 1e-40.
  static constexpr int kMaxDealDraws = 1000;
  // What a runner says on standard error when the keypad could not be dealt.
  static constexpr char kDealFailedNote[] =
      "kolvane: the system random source failed; the PIN keypad is not shown\n";
  const std::array<PinDigitButton, 10>& Buttons() const { return m_btnDigit; }
  const PinDigitButton* ButtonById(int id) const;
  // The first button in deal order carrying `d`; null when none does.
  const PinDigitButton* FindDigitButton(int d) const;

  // A keypad click on button `id`. The view inserts a "*" when told, then puts the caret at
  // `caret` (collapsing any selection).
  struct KeypadResult {
    bool insertStar;
    int caret;
  };
  KeypadResult ClickKey(int id, PinEditState edit);
  // PinEdit's filter: a typed character, and the Delete key's key-down.
  EditAction FilterChar(char32_t ch, PinEditState edit);
  EditAction FilterDeleteKey(PinEditState edit);

  // The character handler: 8 and 0x2E remove keys, a digit XOR DigitKeyMask inserts its
  // button, anything else is ignored.
  void HandleKeyChar(uint32_t code, PinEditState edit);
  // Both run before the edit changes. InsertKey returns false (the view beeps) at 12 keys.
  bool InsertKey(const PinDigitButton* button, PinEditState edit);
  void RemoveKeys(uint32_t code, PinEditState edit);

  void Clear();

  enum class OkResult {
    Accepted,   // m_abPinBlock holds the PIN; the dialog ends with OK
    TooShort,   // show LengthWarning(); the dialog stays open
    OutOfStep,  // the edit does not match the recorded keys; the view clears both
  };
  OkResult Ok(int editLength);
  void GetPinBlock(PinBlock& out) const { out = m_abPinBlock; }
  // The number of characters in the edit as last counted.
  int KeyCount() const { return m_nKeyCount; }
  // The number of keys recorded for the edit; equals the edit's length while both are in step.
  int RecordedKeys() const { return m_nRecorded; }

  // "用戶晶片金融卡密碼最少6碼，最大12碼".
  static std::string LengthWarning();

 private:
  static PinEditState Checked(PinEditState edit);

  RandomSource& m_random;
  std::array<PinDigitButton, 10> m_btnDigit;
  PinBlock m_abPinBlock;
  std::array<const PinDigitButton*, kMaxDigits> m_apKeys{};
  int m_nKeyCount = 0;
  // How many entries of m_apKeys the edit should hold now; checked at OK.
  int m_nRecorded = 0;
  std::string m_strPrompt;
};

}  // namespace kolvane::dialogs
