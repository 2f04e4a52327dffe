#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "dialogs/dialog_runner.h"
#include "dialogs/qt_module.h"
#include "platform/dynamic_library.h"

namespace kolvane::host {

// Loads the Qt dialog module (beside the executable, never from a path in the environment) on
// the first ask, so that a host that shows no dialog never pays for the toolkit.
class LazyDialogRunner final : public dialogs::DialogRunner {
 public:
  LazyDialogRunner() = default;
  ~LazyDialogRunner() override;

  std::optional<size_t> ChooseReader(const std::vector<std::string>& readers) override;
  bool EnterPin(const std::string& prompt, dialogs::PinBlock& block) override;
  std::optional<size_t> ConfirmTransaction(const dialogs::ConfirmRequest& request) override;
  dialogs::DialogEnd RunCardPrompt(const dialogs::CardPromptRequest& request,
                                   dialogs::PromptControl& control) override;
  void ShowMessage(const std::string& text, const std::string& caption,
                   dialogs::MessageIcon icon) override;
  void CancelAll() override;

  static std::string ModulePath();

 private:
  // The loaded runner, or null when the module cannot be had or the page went away.
  dialogs::DialogRunner* Runner();

  std::mutex m_mutex;
  std::atomic<bool> m_cancelled{false};
  bool m_tried = false;
  std::unique_ptr<platform::DynamicLibrary> m_module;
  dialogs::DialogRunner* m_runner = nullptr;
  dialogs::DestroyDialogRunnerFunction m_destroy = nullptr;
};

}  // namespace kolvane::host
