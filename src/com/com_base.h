#pragma once
// What the IDL compiler's header includes for com_base.idl: in C++ the automation types and
// IDispatch are the system's own.
#include "com/com_windows.h"
