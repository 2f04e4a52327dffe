/*
 * Supplies the fixed captions and default prompts that the dialog templates, the prompt labels and
 * the PIN dialog share.
 */
#pragma once
#include <string_view>

namespace kolvane::dialogs {

// The dialogs' own texts, UTF-8.
inline constexpr std::string_view kReaderPrompt = "請選擇讀卡機：";
inline constexpr std::string_view kPinDefaultPrompt = "請輸入晶片金融卡密碼:";
inline constexpr std::string_view kPinKeypadLabel = "請依序點選密碼:";
inline constexpr std::string_view kAccountPrompt = "請選擇轉出帳號：";
inline constexpr std::string_view kAccountLabel = "帳號：";
// Serves twice: as the hidden static's text in template 255 and as the fallback of the re-insert
// prompt.
inline constexpr std::string_view kReinsertDefaultPrompt =
    "為加強網路交易安全，請重新插入晶片金融卡";
// Fallback for CardPromptKind::Notice only; its wording differs slightly from the re-insert
// default.
inline constexpr std::string_view kNoticeDefaultPrompt =
    "為加強網路交易安全，請您重新插入晶片金融卡";
inline constexpr std::string_view kPinWarningCaption = "輸入用戶PIN碼";
inline constexpr std::string_view kOkText = "確定";
inline constexpr std::string_view kCancelText = "取消";
inline constexpr std::string_view kClearText = "清除";
inline constexpr std::string_view kPageAreaText = "HtmlCtrl";

}  // namespace kolvane::dialogs
