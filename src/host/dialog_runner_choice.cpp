/*
 * Picks the runner for the host's dialogs: the scripted one if its factory yields one, else the
 * one that loads lazily.
 */
#include "host/dialog_runner_choice.h"

#include "host/lazy_dialog_runner.h"
#ifdef KOLVANE_TEST_UI
#include "dialogs/scripted/scripted_dialog_runner.h"
#endif

namespace kolvane::host {

std::unique_ptr<dialogs::DialogRunner> MakeDialogRunner() {
#ifdef KOLVANE_TEST_UI
  if (auto scripted = dialogs::MakeScriptedDialogRunnerFromEnvironment()) return scripted;
#endif
  return std::make_unique<LazyDialogRunner>();
}

}  // namespace kolvane::host
