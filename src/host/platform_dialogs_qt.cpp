#include "host/platform_dialogs.h"

#include "host/lazy_dialog_runner.h"

namespace kolvane::host {

std::unique_ptr<dialogs::DialogRunner> MakePlatformDialogRunner() {
  return std::make_unique<LazyDialogRunner>();
}

}  // namespace kolvane::host
