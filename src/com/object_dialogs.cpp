/*
 * Picks an object's dialog runner: in test UI builds the scripted one when the environment yields
 * it, otherwise the Win32 one.
 */
#include "com/object_dialogs.h"

#include "com/com_module.h"
#include "dialogs/win32/win32_dialog_runner.h"
#ifdef KOLVANE_TEST_UI
#include "dialogs/scripted/scripted_dialog_runner.h"
#endif

namespace kolvane::com {

std::unique_ptr<dialogs::DialogRunner> MakeObjectDialogs() {
#ifdef KOLVANE_TEST_UI
  if (auto scripted = dialogs::MakeScriptedDialogRunnerFromEnvironment()) return scripted;
#endif
  return dialogs::win32::MakeWin32DialogRunner(ComModule::Instance().Module());
}

}  // namespace kolvane::com
