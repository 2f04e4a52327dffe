#pragma once
#include <memory>

#include "dialogs/dialog_runner.h"

namespace kolvane::dialogs {

// The Qt dialogs behind DialogRunner. A GUI thread of its own, started by the first ask, holds
// the QApplication and every widget; asks from any thread are served there one at a time while
// the asking thread waits. Without a display every ask ends as Cancel, with a note on stderr.
std::unique_ptr<DialogRunner> MakeQtDialogRunner();

}  // namespace kolvane::dialogs
