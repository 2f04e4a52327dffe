#pragma once
#include <memory>

#include "dialogs/dialog_runner.h"

namespace kolvane::host {

// The runner the host's dialogs go through: in builds with the test UI and KOLVANE_TEST_UI set,
// the scripted runner; otherwise the Qt module, loaded on the first dialog.
std::unique_ptr<dialogs::DialogRunner> MakeDialogRunner();

}  // namespace kolvane::host
