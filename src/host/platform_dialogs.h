#pragma once
#include <memory>

#include "dialogs/dialog_runner.h"

namespace kolvane::host {

// The system's own dialogs for the host: on POSIX the Qt module, loaded on the first dialog;
// on Windows the Win32 views from the executable's resources, each modal on the asking thread
// and brought to the front (the browser that started the host lets it take the foreground).
std::unique_ptr<dialogs::DialogRunner> MakePlatformDialogRunner();

}  // namespace kolvane::host
