#pragma once
#include <memory>

#include "dialogs/dialog_runner.h"

namespace kolvane::host {

// Ends the process once its replies are written and its cards closed. The dialog runner goes
// first, so that its GUI thread ends after the QApplication it made. The toolkit also runs
// threads of its own (its D-Bus connection, its thread pool) that only its static destructors
// end, and those threads go on tearing down after the destructors return, beside whatever exit
// handler runs next (a library being unloaded): the heap is corrupted now and then. So the
// process flushes its output and leaves with _exit, running no exit handler at all.
[[noreturn]] void ExitAfterDialogs(std::unique_ptr<dialogs::DialogRunner> dialogs, int status);

}  // namespace kolvane::host
