#include "cardholder/card_procedures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

#include "platform/last_error.h"
#include "platform/utf.h"

namespace kolvane::cardholder {

std::string CardProcedures::ToDisplay(const std::string& text) const {
  return platform::Utf16ToUtf8(m_codePage.ToUtf16(text));
}

std::string CardProcedures::ChooseReader() const {
  // With no open context the listing still runs, through the loaded library. The same library must
  // later free the list, so the choice is made once here.
  const card::PcscLibrary& library = m_context.IsOpen() ? *m_context.Library() : *m_unconnected;
  const SCARDCONTEXT context = m_context.Handle();
  LPSTR list = nullptr;
  // This value asks the library to allocate the list itself, so the address of `list` is passed in
  // place of a buffer, and `length` returns the size.
  DWORD length = SCARD_AUTOALLOCATE;
  uint32_t rv = library.ListReaders(context, nullptr, reinterpret_cast<LPSTR>(&list), &length);
  if (rv != 0) {
    platform::SetLastError(rv);
    return {};
  }
  std::vector<std::string> names;
  if (list != nullptr) {
    // Names follow each other, each ended by a zero; an empty name (or the end of what the
    // library said it returned) ends the list.
    const char* p = list;
    const char* end = list + length;
    while (p < end && *p != '\0') {
      // The bounded length keeps the scan inside the returned size. For "A\0BC\0\0", length 6, p
      // moves from 0 to 2 to 5, where the empty name stops the loop.
      size_t n = strnlen(p, static_cast<size_t>(end - p));
      names.emplace_back(p, n);
      p += n + 1;
    }
  }
  std::string chosen;
  if (names.size() == 1) {
    chosen = names.front();
  } else if (names.size() > 1) {
    std::vector<std::string> shown;
    for (const auto& n : names) shown.push_back(ToDisplay(n));
    // The displayed texts keep the order of `names`, so the index picks the original bytes, not
    // the converted text.
    if (auto index = m_dialogs.ChooseReader(shown); index && *index < names.size())
      chosen = names[*index];
  }
  if (list != nullptr) library.FreeMemory(context, list);
  return chosen;
}

ResultCode CardProcedures::RunPinVerification(const std::string& prompt) const {
  dialogs::PinBlock block;
  if (!m_dialogs.EnterPin(prompt, block)) return RC_PIN_CANCELLED;
  const card::ResponseApdu verify =
      m_commands.VerifyPin(std::span<const uint8_t, 8>(block.data(), block.size()));
  if (verify.Succeeded()) return RC_OK;
  // A transmission error gets the system's text, and a refusal by the card the fixed one; both
  // return the same code.
  ShowNotice(verify.Error() != 0 ? SystemErrorText(verify.Error()) : kPinRefusedText,
             dialogs::MessageIcon::Warning);
  return RC_PIN_VERIFY_FAILED;
}

CardProcedures::AccountDataRead CardProcedures::ReadAccountData(card::AccountList& accounts,
                                                                std::string& issuerBank,
                                                                std::string& comment) const {
  if (const card::ResponseApdu select = m_commands.SelectFile(card::kAccountDataFile);
      !select.Succeeded()) {
    ShowLastErrorBox();
    return {select.Status(), select.Error()};
  }
  const card::ResponseApdu read = m_commands.ReadAccountRecord();
  if (!read.Succeeded()) {
    ShowLastErrorBox();
    return {read.Status(), read.Error()};
  }
  // Only the bytes that arrived; the rest of the area stays zero and ends the chain.
  uint8_t record[card::kAccountRecordSize] = {};
  std::copy(read.Data().begin(), read.Data().end(), record);
  card::ParseAccountRecord(record, m_codePage, accounts, issuerBank, comment);
  return {};
}

CardProcedures::LoginRecord CardProcedures::ReadLoginRecord() const {
  LoginRecord out;
  const card::ResponseApdu select = m_commands.SelectFile(card::kAccountDataFile);
  out.error = select.Error();
  if (!select.Succeeded()) return out;
  const card::ResponseApdu read = m_commands.ReadAccountRecord();
  out.error = read.Error();
  out.read = read.Succeeded();
  // What arrived counts even with a refusal's status, as the card sent it.
  out.text = card::LoginRecordText(read.Data());
  return out;
}

void CardProcedures::ShowLastErrorBox() const {
  // Taken before the box opens and put back afterwards, because showing a window can change the
  // last error that callers may still read.
  const uint32_t error = platform::GetLastError();
  if (error == 0) return;
  ShowNotice(SystemErrorText(error), dialogs::MessageIcon::Error);
  platform::SetLastError(error);
}

void CardProcedures::ShowNotice(const std::string& text, dialogs::MessageIcon icon) const {
  m_dialogs.ShowMessage(text, kUserNoticeCaption, icon);
}

std::string CardProcedures::SystemErrorText(uint32_t code) const {
  std::u16string text = m_systemTexts.Message(code);
  if (!text.empty()) return platform::Utf16ToUtf8(text);
  char buf[32];
  // Code 0x1F gives "Unknown error: 0000001F": 23 characters and the terminator, within the 32
  // bytes.
  std::snprintf(buf, sizeof(buf), "Unknown error: %08X", code);
  return buf;
}

}  // namespace kolvane::cardholder
