/*
 * Deals random digits onto the keypad and records a PIN as pointers to the buttons that stand for
 * it, turning them into a PIN block at OK. Clicks and typed characters both end in HandleKeyChar,
 * which inserts into or removes from m_apKeys using the edit's state before the change. DealDigits
 * has to succeed first, since a key is found by its dealt digit. The view must then carry out the
 * returned action, or the edit's length and m_nRecorded drift apart and Ok answers OutOfStep.
 */
#include "dialogs/pin_entry.h"

#include <algorithm>
#include <cstdio>

#include "base/wipe.h"
#include "dialogs/dialog_texts.h"

namespace kolvane::dialogs {
namespace {

// 0xFF puts the filler 0xF into both nibbles of a byte.
void FillUnused(PinBlock& block) {
  for (size_t i = 0; i < block.size(); ++i) block[i] = 0xFF;
}

}  // namespace

PinEntryDialog::PinEntryDialog(RandomSource& random)
    : m_random(random), m_strPrompt(kPinDefaultPrompt) {
  for (size_t i = 0; i < kBoundOrder.size(); ++i) m_btnDigit[i] = PinDigitButton(kBoundOrder[i]);
  FillUnused(m_abPinBlock);
}

// Keys and layout together give the PIN away.
PinEntryDialog::~PinEntryDialog() {
  base::Wipe(m_apKeys.data(), sizeof m_apKeys);
  base::Wipe(m_btnDigit.data(), sizeof m_btnDigit);
}

void PinEntryDialog::SetPrompt(const std::string& prompt) {
  if (!prompt.empty()) m_strPrompt = prompt;
}

// Draws again whenever a digit is already taken, so each of the ten buttons gets a different one.
// On false, some buttons may already carry digits while the rest stay at -1.
bool PinEntryDialog::DealDigits() {
  bool dealt[10] = {};
  int draws = 0;
  for (int id : kDealOrder) {
    unsigned r;
    do {
      // A source that keeps repeating itself would otherwise hold the dialog for ever.
      if (++draws > kMaxDealDraws) return false;
      std::optional<unsigned> drawn = m_random.Below(10);
      if (!drawn) return false;
      r = *drawn % 10;
    } while (dealt[r]);
    dealt[r] = true;
    for (auto& b : m_btnDigit) {
      if (b.Id() == id) b.SetDigit(static_cast<int>(r));
    }
  }
  return true;
}

const PinDigitButton* PinEntryDialog::ButtonById(int id) const {
  for (const auto& b : m_btnDigit) {
    if (b.Id() == id) return &b;
  }
  return nullptr;
}

// ButtonById cannot return null here, because kDealOrder and kBoundOrder list the same ten ids.
const PinDigitButton* PinEntryDialog::FindDigitButton(int d) const {
  for (int id : kDealOrder) {
    const PinDigitButton* b = ButtonById(id);
    if (b->GetDigit() == d) return b;
  }
  return nullptr;
}

// The order matters, as each bound relies on the value clamped before it: length 15 with selection
// 4 to 2 becomes length 12 with 4 to 4.
PinEditState PinEntryDialog::Checked(PinEditState e) {
  e.length = std::clamp(e.length, 0, kMaxDigits);
  e.selStart = std::clamp(e.selStart, 0, e.length);
  e.selEnd = std::clamp(e.selEnd, e.selStart, e.length);
  return e;
}

PinEntryDialog::KeypadResult PinEntryDialog::ClickKey(int id, PinEditState edit) {
  edit = Checked(edit);
  const PinDigitButton* b = ButtonById(id);
  bool insert = false;
  if (b && b->GetDigit() >= 0 && edit.length < kMaxDigits) {
    // HandleKeyChar expects digits masked: '7' is 0x37 and goes in as 0x67.
    HandleKeyChar(static_cast<uint32_t>('0' + b->GetDigit()) ^ DigitKeyMask, edit);
    insert = true;
  }
  return {insert, edit.selStart + 1};
}

EditAction PinEntryDialog::FilterChar(char32_t ch, PinEditState edit) {
  edit = Checked(edit);
  if (ch >= U'0' && ch <= U'9') {
    if (edit.length >= kMaxDigits) return EditAction::Discard;
    HandleKeyChar(static_cast<uint32_t>(ch) ^ DigitKeyMask, edit);
    return EditAction::InsertStar;
  }
  if (ch == kBackspace) {
    HandleKeyChar(kBackspace, edit);
    return EditAction::Apply;
  }
  return EditAction::Discard;
}

// Has its own entry because kDelete, 0x2E, is also the code of a typed '.', which FilterChar
// discards.
EditAction PinEntryDialog::FilterDeleteKey(PinEditState edit) {
  HandleKeyChar(kDelete, Checked(edit));
  return EditAction::Apply;
}

void PinEntryDialog::HandleKeyChar(uint32_t code, PinEditState edit) {
  code &= 0xFFFF;
  if (code == kBackspace || code == kDelete) {
    RemoveKeys(code, edit);
    return;
  }
  // Unsigned wrap-around lets one comparison reject codes on both sides of the digits. 0x67 yields
  // 7, but an unmasked 0x37 yields 55 and is ignored.
  uint32_t d = (code ^ DigitKeyMask) - '0';
  if (d <= 9) InsertKey(FindDigitButton(static_cast<int>(d)), edit);
}

bool PinEntryDialog::InsertKey(const PinDigitButton* button, PinEditState edit) {
  edit = Checked(edit);
  const int L = edit.length, s = edit.selStart, e = edit.selEnd;
  m_nKeyCount = L;
  if (L >= kMaxDigits || !button) return false;
  // Entries from e on follow the new key; the selected ones are dropped.
  std::array<const PinDigitButton*, kMaxDigits> keys = m_apKeys;
  // Reads from a copy because the entries may move right over themselves. With five keys and 1 to
  // 3 selected, entries 3 and 4 go to 2 and 3, the new key to 1, and four remain recorded.
  std::copy(keys.begin() + e, keys.begin() + L, m_apKeys.begin() + s + 1);
  m_apKeys[s] = button;
  base::Wipe(keys.data(), sizeof keys);
  m_nRecorded = L + 1 - (e - s);
  return true;
}

void PinEntryDialog::RemoveKeys(uint32_t code, PinEditState edit) {
  edit = Checked(edit);
  const int L = edit.length;
  int s = edit.selStart, e = edit.selEnd;
  if (L == 0) return;
  // With no selection, Backspace takes the key before the caret and Delete the one after it; at
  // the respective end nothing is removed.
  if (s == e) {
    if (code == kBackspace && s > 0) {
      --s;
    } else if (code == kDelete && s < L) {
      ++e;
    } else {
      return;
    }
  }
  // Entries only move left, so a forward copy needs no temporary.
  std::copy(m_apKeys.begin() + e, m_apKeys.begin() + L, m_apKeys.begin() + s);
  m_nRecorded = L - (e - s);
}

void PinEntryDialog::Clear() {
  m_nKeyCount = 0;
  m_nRecorded = 0;
  FillUnused(m_abPinBlock);
}

PinEntryDialog::OkResult PinEntryDialog::Ok(int editLength) {
  m_nKeyCount = editLength;
  if (editLength < kMinDigits) return OkResult::TooShort;
  if (editLength > kMaxDigits || editLength != m_nRecorded) return OkResult::OutOfStep;
  for (int i = 0; i < editLength; ++i) {
    // Checked for all keys before the block is touched, so a refusal leaves it as it was.
    if (!m_apKeys[i] || m_apKeys[i]->GetDigit() < 0) return OkResult::OutOfStep;
  }
  FillUnused(m_abPinBlock);
  for (int i = 0; i < editLength; ++i) {
    auto d = static_cast<unsigned char>(m_apKeys[i]->GetDigit());
    unsigned char& byte = m_abPinBlock[static_cast<size_t>(i / 2)];
    // Even positions fill the high nibble and preset the low one to 0xF, which the next digit
    // replaces: 1234567 gives 12 34 56 7F, then FF.
    byte = (i % 2 == 0) ? static_cast<unsigned char>((d << 4) | 0x0F)
                        : static_cast<unsigned char>((byte & 0xF0) | d);
  }
  return OkResult::Accepted;
}

std::string PinEntryDialog::LengthWarning() {
  char text[128];
  std::snprintf(text, sizeof text, "用戶晶片金融卡密碼最少%d碼，最大%d碼", kMinDigits, kMaxDigits);
  return text;
}

}  // namespace kolvane::dialogs
