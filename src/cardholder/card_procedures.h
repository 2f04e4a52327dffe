#pragma once
#include <cstdint>
#include <string>

#include "base/result_code.h"
#include "card/account_record.h"
#include "card/card_commands.h"
#include "card/pcsc_handles.h"
#include "card/winscard_binding.h"
#include "dialogs/dialog_runner.h"
#include "platform/code_page.h"
#include "platform/system_texts.h"

namespace kolvane::cardholder {

// The texts of the card procedures' message boxes.
inline constexpr const char* kUserNoticeCaption = "使用者注意";
inline constexpr const char* kPinRefusedText = "晶片金融卡密碼驗證失敗             ";
inline constexpr const char* kSecondPinPrompt = "請再次輸入晶片金融卡密碼:";

// The card procedures the operations are built from, on the operation's context and
// connection; what is not open goes to `unconnected` (the loaded library). The dialogs and
// message boxes go through the runner; texts to it are UTF-8.
class CardProcedures {
 public:
  CardProcedures(const std::shared_ptr<const card::PcscLibrary>& unconnected,
                 const card::CardSession& session, dialogs::DialogRunner& dialogs,
                 const platform::CodePage& codePage, const platform::SystemTexts& systemTexts)
      : m_unconnected(unconnected),
        m_context(session.context),
        m_commands(unconnected, session.card, session.protocol),
        m_dialogs(dialogs),
        m_codePage(codePage),
        m_systemTexts(systemTexts) {}

  const card::CardCommands& Commands() const { return m_commands; }

  // The reader to use (8-bit, byte for byte as listed), or empty when there is none to use.
  [[nodiscard]] std::string ChooseReader() const;
  // 0, RC_PIN_CANCELLED or RC_PIN_VERIFY_FAILED; `prompt` (UTF-8) replaces the default one.
  [[nodiscard]] ResultCode RunPinVerification(const std::string& prompt = {}) const;
  // The last command of ReadAccountData.
  struct AccountDataRead {
    card::StatusWord status = card::kSwSuccess;
    uint32_t error = 0;  // its transmission error
  };
  // Fills the account list, issuer bank and comment.
  [[nodiscard]] AccountDataRead ReadAccountData(card::AccountList& accounts,
                                                std::string& issuerBank,
                                                std::string& comment) const;
  // The account data record as a login session identifies its card.
  struct LoginRecord {
    std::string text;    // the record up to its first zero byte; empty when none arrived
    bool read = false;   // both commands succeeded
    uint32_t error = 0;  // the transmission error of the last command sent
  };
  // SELECT EF 1001 and, only when that succeeds, READ RECORD.
  [[nodiscard]] LoginRecord ReadLoginRecord() const;
  // The last error in a message box with the error icon; nothing when it is 0.
  void ShowLastErrorBox() const;
  // A message box with the caption "使用者注意".
  void ShowNotice(const std::string& text, dialogs::MessageIcon icon) const;
  // The system's text for `code`, or "Unknown error: %08X" (UTF-8).
  std::string SystemErrorText(uint32_t code) const;

  // 8-bit text of the code page as UTF-8, for the dialogs.
  std::string ToDisplay(const std::string& text) const;

 private:
  std::shared_ptr<const card::PcscLibrary> m_unconnected;
  const card::PcscContext& m_context;
  card::CardCommands m_commands;
  dialogs::DialogRunner& m_dialogs;
  const platform::CodePage& m_codePage;
  const platform::SystemTexts& m_systemTexts;
};

}  // namespace kolvane::cardholder
