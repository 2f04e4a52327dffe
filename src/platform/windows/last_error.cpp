#include "platform/last_error.h"

#include "platform/windows/win32.h"

namespace kolvane::platform {

// The system's own per-thread value, so that codes of system calls and of the component meet.
uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(uint32_t code) { ::SetLastError(code); }

}  // namespace kolvane::platform
