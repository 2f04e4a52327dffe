/*
 * Flushes again after the runner is destroyed, to catch output written meanwhile, since _Exit need
 * not flush stdio.
 */
#include "host/exit_after_dialogs.h"

#include <cstdio>
#include <cstdlib>

namespace kolvane::host {

void ExitAfterDialogs(std::unique_ptr<dialogs::DialogRunner> dialogs, int status) {
  std::fflush(nullptr);
  dialogs.reset();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace kolvane::host
