#pragma once
#include "com/com_windows.h"
// After the system's headers, which the IDL compiler's header builds on.
#include "kolvane_idl.h"

namespace kolvane::com {

// The dual interface, as the IDL compiler writes it from the IDL that the type library (and so
// the dispatch through this vtable) is built from.
using ::IVorn;

// The identifiers from com_ids.h as GUIDs.
const CLSID& ClsidVorn();
const GUID& LibidKolvane();
const IID& IidIVorn();

}  // namespace kolvane::com
