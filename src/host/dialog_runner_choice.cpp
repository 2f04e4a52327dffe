#include "host/dialog_runner_choice.h"

#include <cstdlib>

#include "host/lazy_dialog_runner.h"
#ifdef KOLVANE_TEST_UI
#include "dialogs/scripted/scripted_dialog_runner.h"
#endif

namespace kolvane::host {

std::unique_ptr<dialogs::DialogRunner> MakeDialogRunner() {
#ifdef KOLVANE_TEST_UI
  if (const char* script = std::getenv("KOLVANE_TEST_UI"); script && *script) {
    const char* log = std::getenv("KOLVANE_TEST_UI_LOG");
    return dialogs::MakeScriptedDialogRunner(script, log ? log : "");
  }
#endif
  return std::make_unique<LazyDialogRunner>();
}

}  // namespace kolvane::host
