#pragma once
#include <cstdint>

namespace kolvane::platform {

// The per-thread error code that the card layer and the crypto layer leave for their callers,
// in the sense of the Win32 last-error value (Win32, PC/SC and CryptoAPI codes).
uint32_t GetLastError();
void SetLastError(uint32_t code);

// Win32 codes this component sets itself.
inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorModNotFound = 126;
inline constexpr uint32_t kErrorProcNotFound = 127;

}  // namespace kolvane::platform
