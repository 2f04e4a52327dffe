#pragma once
#include <memory>
#include <string>

#include "dialogs/dialog_runner.h"

namespace kolvane::dialogs {

// A runner for tests: answers each dialog from the next step of `scriptFile`, a JSON object
// {"steps": [...]}, and, when `logFile` is not empty, appends one JSON line per ended dialog.
// An unreadable script cancels every dialog (logged with "error").
std::unique_ptr<DialogRunner> MakeScriptedDialogRunner(const std::string& scriptFile,
                                                       const std::string& logFile);

// The scripted runner of the files that KOLVANE_TEST_UI (the script) and KOLVANE_TEST_UI_LOG
// (the log) name; none when KOLVANE_TEST_UI is unset or empty.
std::unique_ptr<DialogRunner> MakeScriptedDialogRunnerFromEnvironment();

}  // namespace kolvane::dialogs
