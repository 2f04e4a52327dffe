#pragma once
#include "com/com_windows.h"
#include "platform/windows/com_ptr.h"

namespace kolvane::com {
using platform::windows::ComPtr;
}  // namespace kolvane::com
