/*
 * Waits a bounded time for a flag set by another thread, and ends the process if it stays unset.
 */
#include "host/exit_deadline.h"

#include <cstdio>
#include <cstdlib>

namespace kolvane::host {

void ExitDeadline::AwaitOrLeave(int status, std::chrono::milliseconds grace) {
  std::unique_lock lock(m_mutex);
  // The flag is tested before any waiting, so a Finished() that came earlier returns at once.
  if (m_changed.wait_for(lock, grace, [&] { return m_finished; })) return;
  std::fflush(stderr);
  std::_Exit(status);
}

void ExitDeadline::Finished() {
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
  }
  m_changed.notify_all();
}

}  // namespace kolvane::host
