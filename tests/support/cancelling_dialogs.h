#pragma once
#include "dialogs/dialog_runner.h"

namespace kolvane::test {

// A cardholder who cancels every dialog at once; a test overrides the dialog it plays out.
class CancellingDialogs : public dialogs::DialogRunner {
 public:
  std::optional<size_t> ChooseReader(const std::vector<std::string>&) override { return {}; }
  bool EnterPin(const std::string&, dialogs::PinBlock&) override { return false; }
  std::optional<size_t> ConfirmTransaction(const dialogs::ConfirmRequest&) override { return {}; }
  dialogs::DialogEnd RunCardPrompt(const dialogs::CardPromptRequest&,
                                   dialogs::PromptControl&) override {
    return dialogs::DialogEnd::Cancel;
  }
  void ShowMessage(const std::string&, const std::string&, dialogs::MessageIcon) override {}
  void CancelAll() override {}
};

}  // namespace kolvane::test
