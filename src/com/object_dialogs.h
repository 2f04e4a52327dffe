#pragma once
#include <memory>

#include "dialogs/dialog_runner.h"

namespace kolvane::com {

// The dialogs of one object: the Win32 views from the module's own templates, run modally on
// the calling thread. In builds with the test UI and KOLVANE_TEST_UI set (a JSON file of dialog
// steps; KOLVANE_TEST_UI_LOG the log of ended dialogs), the scripted runner instead.
std::unique_ptr<dialogs::DialogRunner> MakeObjectDialogs();

}  // namespace kolvane::com
