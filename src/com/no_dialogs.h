#pragma once
#include "dialogs/dialog_runner.h"

namespace kolvane::com {

// The DLL's dialogs until its Win32 views exist: every dialog ends as cancelled at once, so a
// card operation stops with the code of a cancelled choice and never blocks the page. Message
// boxes are the system's own.
class NoDialogs final : public dialogs::DialogRunner {
 public:
  std::optional<size_t> ChooseReader(const std::vector<std::string>& readers) override;
  bool EnterPin(const std::string& prompt, dialogs::PinBlock& block) override;
  std::optional<size_t> ConfirmTransaction(const dialogs::ConfirmRequest& request) override;
  dialogs::DialogEnd RunCardPrompt(const dialogs::CardPromptRequest& request,
                                   dialogs::PromptControl& control) override;
  void ShowMessage(const std::string& text, const std::string& caption,
                   dialogs::MessageIcon icon) override;
  void CancelAll() override {}
};

}  // namespace kolvane::com
