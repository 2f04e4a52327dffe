#include "host/platform_dialogs.h"

#include "dialogs/win32/win32_dialog_runner.h"

namespace kolvane::host {

std::unique_ptr<dialogs::DialogRunner> MakePlatformDialogRunner() {
  return dialogs::win32::MakeWin32DialogRunner();
}

}  // namespace kolvane::host
