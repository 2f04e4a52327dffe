/*
 * Picks the dialog runner: a test-UI build asks for a scripted one first and falls back to the
 * platform's when it gets null.
 */
#include "host/dialog_runner_choice.h"

#include "host/platform_dialogs.h"
#ifdef KOLVANE_TEST_UI
#include "dialogs/scripted/scripted_dialog_runner.h"
#endif

namespace kolvane::host {

std::unique_ptr<dialogs::DialogRunner> MakeDialogRunner() {
#ifdef KOLVANE_TEST_UI
  if (auto scripted = dialogs::MakeScriptedDialogRunnerFromEnvironment()) return scripted;
#endif
  return MakePlatformDialogRunner();
}

}  // namespace kolvane::host
