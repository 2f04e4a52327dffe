#pragma once
// The PC/SC types and constants of this platform's PC/SC library. On pcsc-lite DWORD and LONG
// are as wide as a pointer; return codes are compared as 32-bit values (PcscCode).
#if defined(_WIN32)
#include "platform/windows/pcsc_types.h"
#else
#include <winscard.h>
#define KOLVANE_PCSC_API
#endif

#include <cstdint>

namespace kolvane::platform {

// A PC/SC return value as the 32-bit code that the rest of the component passes around.
inline uint32_t PcscCode(LONG rv) { return static_cast<uint32_t>(rv); }

}  // namespace kolvane::platform
