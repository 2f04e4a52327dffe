#include "cardholder/card_procedures.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/last_error.h"
#include "platform/utf.h"

namespace kolvane::cardholder {

std::string CardProcedures::ToDisplay(const std::string& text) const {
  return platform::Utf16ToUtf8(m_codePage.ToUtf16(text));
}

std::string CardProcedures::ChooseReader() const {
  const card::PcscLibrary& library = m_context.IsOpen() ? *m_context.Library() : *m_unconnected;
  const SCARDCONTEXT context = m_context.Handle();
  LPSTR list = nullptr;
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
    if (auto index = m_dialogs.ChooseReader(shown); index && *index < names.size())
      chosen = names[*index];
  }
  if (list != nullptr) library.FreeMemory(context, list);
  return chosen;
}

ResultCode CardProcedures::RunPinVerification(const std::string& prompt) const {
  dialogs::PinBlock block;
  if (!m_dialogs.EnterPin(prompt, block)) return RC_PIN_CANCELLED;
  uint8_t pin[8];
  std::memcpy(pin, block.data(), sizeof(pin));
  card::StatusWord sw = m_commands.VerifyPin(pin);
  base::Wipe(pin, sizeof(pin));
  if (sw == card::kSwSuccess) return RC_OK;
  const uint32_t error = platform::GetLastError();
  ShowNotice(error != 0 ? SystemErrorText(error) : kPinRefusedText, dialogs::MessageIcon::Warning);
  return RC_PIN_VERIFY_FAILED;
}

card::StatusWord CardProcedures::ReadAccountData(card::AccountList& accounts,
                                                 std::string& issuerBank,
                                                 std::string& comment) const {
  uint8_t fci[20] = {};
  card::StatusWord sw = m_commands.SelectFile(card::kAccountDataFile, fci);
  if (sw != card::kSwSuccess) {
    ShowLastErrorBox();
    return sw;
  }
  uint8_t record[card::kAccountRecordSize] = {};
  uint32_t length = 0;
  sw = m_commands.ReadAccountRecord(record, &length);
  if (sw != card::kSwSuccess) {
    ShowLastErrorBox();
    return sw;
  }
  // Only the bytes that arrived; the rest of the area stays zero and ends the chain.
  card::ParseAccountRecord(std::span<const uint8_t>(record, card::kAccountRecordSize), m_codePage,
                           accounts, issuerBank, comment);
  return card::kSwSuccess;
}

std::string CardProcedures::ReadLoginRecord(card::StatusWord* selectStatus,
                                            card::StatusWord* readStatus) const {
  uint8_t fci[20] = {};
  uint8_t record[card::kAccountRecordSize] = {};
  card::StatusWord select = m_commands.SelectFile(card::kAccountDataFile, fci);
  card::StatusWord read = card::kSwNoResponse;
  if (select == card::kSwSuccess) read = m_commands.ReadAccountRecord(record, nullptr);
  if (selectStatus) *selectStatus = select;
  if (readStatus) *readStatus = read;
  return card::LoginRecordText(record);
}

void CardProcedures::ShowLastErrorBox() const {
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
  std::snprintf(buf, sizeof(buf), "Unknown error: %08X", code);
  return buf;
}

}  // namespace kolvane::cardholder
