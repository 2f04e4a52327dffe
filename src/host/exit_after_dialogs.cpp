/*
 * Flushes, destroys the runner, then flushes again, because _exit drops whatever stdio still
 * buffers.
 */
#include "host/exit_after_dialogs.h"

#include <unistd.h>

#include <cstdio>

namespace kolvane::host {

void ExitAfterDialogs(std::unique_ptr<dialogs::DialogRunner> dialogs, int status) {
  std::fflush(nullptr);
  dialogs.reset();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace kolvane::host
