#pragma once
// The PC/SC types, constants and calling convention of the system's winscard.dll, declared here
// so that the core reaches them without the system headers (and their macros). A translation
// unit that includes both this and <winscard.h> sees the same types twice: the COM layer and
// the platform's own files include <windows.h> lean, without <winscard.h>.

#if !defined(_WIN32)
#error "Windows only"
#endif

typedef unsigned char BYTE;
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned long ULONG_PTR;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const void* LPCVOID;
typedef ULONG_PTR SCARDCONTEXT;
typedef SCARDCONTEXT* LPSCARDCONTEXT;
typedef ULONG_PTR SCARDHANDLE;
typedef SCARDHANDLE* LPSCARDHANDLE;

#if !defined(_WINSCARD_H_)
typedef struct _SCARD_IO_REQUEST {
  DWORD dwProtocol;
  DWORD cbPciLength;
} SCARD_IO_REQUEST;
#endif

// The library's entry points are __stdcall on 32-bit Windows.
#define KOLVANE_PCSC_API __stdcall

// The PC/SC codes also stand in <winerror.h>, read first so that each is defined once.
#include <winerror.h>

#ifndef SCARD_S_SUCCESS
#define SCARD_S_SUCCESS 0L
#endif
#ifndef SCARD_F_INTERNAL_ERROR
#define SCARD_F_INTERNAL_ERROR ((LONG)0x80100001)
#endif
#ifndef SCARD_E_TIMEOUT
#define SCARD_E_TIMEOUT ((LONG)0x8010000A)
#endif
#ifndef SCARD_E_NOT_TRANSACTED
#define SCARD_E_NOT_TRANSACTED ((LONG)0x80100016)
#endif
#ifndef SCARD_E_NO_SMARTCARD
#define SCARD_E_NO_SMARTCARD ((LONG)0x8010000C)
#endif
#ifndef SCARD_W_REMOVED_CARD
#define SCARD_W_REMOVED_CARD ((LONG)0x80100069)
#endif
#ifndef SCARD_AUTOALLOCATE
#define SCARD_AUTOALLOCATE ((DWORD)-1)
#endif
#ifndef SCARD_SCOPE_SYSTEM
#define SCARD_SCOPE_SYSTEM 2
#endif
#ifndef SCARD_SHARE_EXCLUSIVE
#define SCARD_SHARE_EXCLUSIVE 1
#endif
#ifndef SCARD_SHARE_SHARED
#define SCARD_SHARE_SHARED 2
#endif
#ifndef SCARD_LEAVE_CARD
#define SCARD_LEAVE_CARD 0
#endif
#ifndef SCARD_PROTOCOL_T0
#define SCARD_PROTOCOL_T0 0x00000001
#endif
#ifndef SCARD_PROTOCOL_T1
#define SCARD_PROTOCOL_T1 0x00000002
#endif
