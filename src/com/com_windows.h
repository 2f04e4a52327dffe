#pragma once
// The system's COM and OLE Automation headers, as every file of the COM layer includes them.
#include "platform/windows/win32.h"
// After <windows.h>: the lean form leaves these out.
#include <exdisp.h>
#include <objsafe.h>
#include <ocidl.h>
#include <ole2.h>
#include <oleauto.h>
#include <servprov.h>

namespace kolvane::com {
// The system's HRESULT, not the component's 32-bit spelling of it.
using ::HRESULT;
}  // namespace kolvane::com
