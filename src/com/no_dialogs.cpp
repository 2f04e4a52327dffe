/*
 * Gives every dialog request its cancelled or refused answer at once and ignores the arguments;
 * ShowMessage alone puts up a window, a system message box.
 */
#include "com/no_dialogs.h"

#include "com/com_windows.h"
#include "platform/utf.h"

namespace kolvane::com {

std::optional<size_t> NoDialogs::ChooseReader(const std::vector<std::string>&) {
  return std::nullopt;
}

// The block is left untouched, so after false there is no PIN in it to use.
bool NoDialogs::EnterPin(const std::string&, dialogs::PinBlock&) { return false; }

std::optional<size_t> NoDialogs::ConfirmTransaction(const dialogs::ConfirmRequest&) {
  return std::nullopt;
}

dialogs::DialogEnd NoDialogs::RunCardPrompt(const dialogs::CardPromptRequest&,
                                            dialogs::PromptControl&) {
  return dialogs::DialogEnd::Cancel;
}

void NoDialogs::ShowMessage(const std::string& text, const std::string& caption,
                            dialogs::MessageIcon icon) {
  std::u16string wideText = platform::Utf8ToUtf16(text);
  std::u16string wideCaption = platform::Utf8ToUtf16(caption);
  UINT style = MB_OK | MB_SETFOREGROUND;
  if (icon == dialogs::MessageIcon::Warning) style |= MB_ICONWARNING;
  if (icon == dialogs::MessageIcon::Error) style |= MB_ICONERROR;
  // wchar_t is 16 bits wide on Windows, so the UTF-16 text passes by a cast alone.
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(wideText.c_str()),
              reinterpret_cast<const wchar_t*>(wideCaption.c_str()), style);
}

}  // namespace kolvane::com
