/*
 * Stands in for the real dialog runner until a dialog is needed. Each dialog method asks Runner(),
 * which loads the module once under the mutex, and forwards the call; without a runner it answers
 * as if the user had cancelled. CancelAll is final: later dialogs get no runner.
 */
#include "host/lazy_dialog_runner.h"

#include <cstdio>

#include "dialogs/qt_module.h"

namespace kolvane::host {

using dialogs::DialogEnd;

std::string LazyDialogRunner::ModulePath() {
  return platform::ExecutableDirectory() + "/" + dialogs::kQtModuleFileName;
}

LazyDialogRunner::~LazyDialogRunner() {
  // The runner goes back to the module that made it; this body runs before m_module is destroyed,
  // so the module's code is still loaded.
  if (m_runner && m_destroy) m_destroy(m_runner);
}

dialogs::DialogRunner* LazyDialogRunner::Runner() {
  std::lock_guard lock(m_mutex);
  if (m_cancelled) return nullptr;
  if (!m_tried) {
    // Set before the attempt, so that a failed load is neither repeated nor reported again at the
    // next dialog.
    m_tried = true;
    m_module = platform::DynamicLibrary::Open(ModulePath(), true);
    auto create = m_module ? reinterpret_cast<dialogs::CreateDialogRunnerFunction>(
                                 m_module->Symbol(dialogs::kCreateDialogRunnerSymbol))
                           : nullptr;
    m_destroy = m_module ? reinterpret_cast<dialogs::DestroyDialogRunnerFunction>(
                               m_module->Symbol(dialogs::kDestroyDialogRunnerSymbol))
                         : nullptr;
    // Both symbols are required: a runner that could not be destroyed is not created.
    if (create && m_destroy) m_runner = create();
    if (!m_runner)
      std::fprintf(stderr,
                   "kolvane-host: the dialog module %s cannot be loaded; dialogs end as "
                   "cancelled\n",
                   ModulePath().c_str());
  }
  return m_runner;
}

std::optional<size_t> LazyDialogRunner::ChooseReader(const std::vector<std::string>& readers) {
  auto* r = Runner();
  return r ? r->ChooseReader(readers) : std::nullopt;
}

bool LazyDialogRunner::EnterPin(const std::string& prompt, dialogs::PinBlock& block) {
  auto* r = Runner();
  return r ? r->EnterPin(prompt, block) : false;
}

std::optional<size_t> LazyDialogRunner::ConfirmTransaction(const dialogs::ConfirmRequest& request) {
  auto* r = Runner();
  return r ? r->ConfirmTransaction(request) : std::nullopt;
}

DialogEnd LazyDialogRunner::RunCardPrompt(const dialogs::CardPromptRequest& request,
                                          dialogs::PromptControl& control) {
  auto* r = Runner();
  return r ? r->RunCardPrompt(request, control) : DialogEnd::Cancel;
}

void LazyDialogRunner::ShowMessage(const std::string& text, const std::string& caption,
                                   dialogs::MessageIcon icon) {
  if (auto* r = Runner()) r->ShowMessage(text, caption, icon);
}

void LazyDialogRunner::CancelAll() {
  // Set before taking the lock, so a caller still waiting in Runner() gets null. If a load is
  // under way, the lock below waits for it, and the runner it yields is cancelled too.
  m_cancelled = true;
  dialogs::DialogRunner* loaded;
  {
    std::lock_guard lock(m_mutex);
    loaded = m_runner;
  }
  // Called outside the lock, so that Runner() is not blocked meanwhile.
  if (loaded) loaded->CancelAll();
}

}  // namespace kolvane::host
