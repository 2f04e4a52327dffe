#pragma once
#include <windows.h>

#include <memory>

#include "dialogs/dialog_runner.h"
#include "dialogs/random_source.h"

namespace kolvane::dialogs::win32 {

// The Win32 dialogs behind DialogRunner: each ask runs its dialog modally on the asking thread
// (the page's, or the card notice's own), from the templates and bitmap in `resources`' module
// (null: the module these views are linked into, whose resources kolvane_add_dialog_resources
// gave it); asks are served one at a time. `random` deals the keypad; the system's source when
// null.
std::unique_ptr<DialogRunner> MakeWin32DialogRunner(HINSTANCE resources = nullptr,
                                                    std::unique_ptr<RandomSource> random = {});

}  // namespace kolvane::dialogs::win32
