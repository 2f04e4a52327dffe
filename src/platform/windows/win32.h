#pragma once
// <windows.h> as the Windows-only code includes it: lean (no <winscard.h>, whose types the
// core has from pcsc_types.h), and without the min and max macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
