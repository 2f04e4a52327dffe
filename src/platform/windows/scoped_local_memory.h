#pragma once
#include "platform/windows/scoped_handle.h"

namespace kolvane::platform::windows {

namespace scoped_detail {
inline void FreeLocal(char* memory) { ::LocalFree(memory); }
inline char* NoMemory() { return nullptr; }
inline void FreeLocalWide(wchar_t* memory) { ::LocalFree(memory); }
inline wchar_t* NoWideMemory() { return nullptr; }
}  // namespace scoped_detail

// Text the system allocated with LocalAlloc (FormatMessage's buffer), freed when it goes.
using ScopedLocalText = ScopedWin32<char*, &scoped_detail::FreeLocal, &scoped_detail::NoMemory>;
// The same for the wide forms (FormatMessageW's buffer).
using ScopedLocalWideText =
    ScopedWin32<wchar_t*, &scoped_detail::FreeLocalWide, &scoped_detail::NoWideMemory>;

}  // namespace kolvane::platform::windows
