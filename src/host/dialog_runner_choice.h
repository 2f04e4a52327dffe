#pragma once
#include <memory>

#include "dialogs/dialog_runner.h"

namespace kolvane::host {

// The runner the host's dialogs go through: in builds with the test UI and KOLVANE_TEST_UI set,
// the scripted runner; otherwise the system's own (platform_dialogs.h).
std::unique_ptr<dialogs::DialogRunner> MakeDialogRunner();

}  // namespace kolvane::host
