#pragma once
#include "platform/windows/scoped_handle.h"

namespace kolvane::platform::windows {

namespace scoped_detail {
inline void CloseRegistryKey(HKEY key) { ::RegCloseKey(key); }
inline HKEY NoKey() { return nullptr; }
}  // namespace scoped_detail

// An open registry key, closed when it goes.
using ScopedRegistryKey =
    ScopedWin32<HKEY, &scoped_detail::CloseRegistryKey, &scoped_detail::NoKey>;

}  // namespace kolvane::platform::windows
