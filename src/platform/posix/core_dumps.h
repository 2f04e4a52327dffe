#pragma once

namespace kolvane::platform {

// Keeps the process's memory (the master key, session keys, the PIN block) out of core dumps and
// away from other processes of the same user: the process is made non-dumpable, which also
// forbids attaching a debugger without privilege, and its core size limit is set to zero. A
// failure is said on standard error; the process goes on.
void DisableCoreDumps();

}  // namespace kolvane::platform
