/* A PC/SC library for tests that forwards to the system's library but lists only its first
   reader, so that a component under test sees a one-reader system. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <winscard.h>

#ifndef KOLVANE_REAL_PCSC
#error "KOLVANE_REAL_PCSC must name the system's PC/SC library"
#endif

#define EXPORT __attribute__((visibility("default")))

typedef LONG (*EstablishContextFn)(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT);
typedef LONG (*ReleaseContextFn)(SCARDCONTEXT);
typedef LONG (*ListReadersFn)(SCARDCONTEXT, LPCSTR, LPSTR, LPDWORD);
typedef LONG (*ConnectFn)(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE, LPDWORD);
typedef LONG (*ReconnectFn)(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD);
typedef LONG (*DisconnectFn)(SCARDHANDLE, DWORD);
typedef LONG (*TransmitFn)(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD, SCARD_IO_REQUEST*,
                           LPBYTE, LPDWORD);
typedef LONG (*FreeMemoryFn)(SCARDCONTEXT, LPCVOID);

/* Filled once by LoadReal under g_once and only read afterwards, so the entry points need no lock.
   An entry stays null when the library or its symbol is not found, and callers then get
   SCARD_E_NO_SERVICE. */
static struct {
  void* module;
  EstablishContextFn establishContext;
  ReleaseContextFn releaseContext;
  ListReadersFn listReaders;
  ConnectFn connect;
  ReconnectFn reconnect;
  DisconnectFn disconnect;
  TransmitFn transmit;
  FreeMemoryFn freeMemory;
} g_real;
static pthread_once_t g_once = PTHREAD_ONCE_INIT;

/* KOLVANE_ONE_READER_TARGET lets the shim's own tests put a scripted library behind it. */
static void LoadReal(void) {
  const char* path = getenv("KOLVANE_ONE_READER_TARGET");
  /* Only an absolute path replaces the system's library. An unset, empty or relative value such as
     "libfake.so" falls back to KOLVANE_REAL_PCSC. */
  if (!path || path[0] != '/') path = KOLVANE_REAL_PCSC;
  /* The library behind exports the same names as this one, so RTLD_LOCAL keeps its symbols out of
     the global scope. */
  g_real.module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  /* pthread_once does not run this again, so a failed load lasts as long as this copy of the shim
     stays loaded. */
  if (!g_real.module) return;
  g_real.establishContext = (EstablishContextFn)dlsym(g_real.module, "SCardEstablishContext");
  g_real.releaseContext = (ReleaseContextFn)dlsym(g_real.module, "SCardReleaseContext");
  g_real.listReaders = (ListReadersFn)dlsym(g_real.module, "SCardListReaders");
  g_real.connect = (ConnectFn)dlsym(g_real.module, "SCardConnect");
  g_real.reconnect = (ReconnectFn)dlsym(g_real.module, "SCardReconnect");
  g_real.disconnect = (DisconnectFn)dlsym(g_real.module, "SCardDisconnect");
  g_real.transmit = (TransmitFn)dlsym(g_real.module, "SCardTransmit");
  g_real.freeMemory = (FreeMemoryFn)dlsym(g_real.module, "SCardFreeMemory");
}

/* Runs when the shim is unloaded or the process exits, and gives back the reference LoadReal took,
   so that the library behind can be unloaded along with the shim. */
__attribute__((destructor)) static void UnloadReal(void) {
  if (g_real.module) dlclose(g_real.module);
}

/* Returns from the enclosing function on both paths, so nothing placed after it would run.
   Whichever entry point is called first triggers the load; arguments and result pass through
   unchanged. */
#define FORWARD(entry, ...)                       \
  do {                                            \
    pthread_once(&g_once, LoadReal);              \
    if (!g_real.entry) return SCARD_E_NO_SERVICE; \
    return g_real.entry(__VA_ARGS__);             \
  } while (0)

EXPORT LONG SCardEstablishContext(DWORD dwScope, LPCVOID pvReserved1, LPCVOID pvReserved2,
                                  LPSCARDCONTEXT phContext) {
  FORWARD(establishContext, dwScope, pvReserved1, pvReserved2, phContext);
}

EXPORT LONG SCardReleaseContext(SCARDCONTEXT hContext) { FORWARD(releaseContext, hContext); }

EXPORT LONG SCardConnect(SCARDCONTEXT hContext, LPCSTR szReader, DWORD dwShareMode,
                         DWORD dwPreferredProtocols, LPSCARDHANDLE phCard,
                         LPDWORD pdwActiveProtocol) {
  FORWARD(connect, hContext, szReader, dwShareMode, dwPreferredProtocols, phCard,
          pdwActiveProtocol);
}

EXPORT LONG SCardReconnect(SCARDHANDLE hCard, DWORD dwShareMode, DWORD dwPreferredProtocols,
                           DWORD dwInitialization, LPDWORD pdwActiveProtocol) {
  FORWARD(reconnect, hCard, dwShareMode, dwPreferredProtocols, dwInitialization, pdwActiveProtocol);
}

EXPORT LONG SCardDisconnect(SCARDHANDLE hCard, DWORD dwDisposition) {
  FORWARD(disconnect, hCard, dwDisposition);
}

EXPORT LONG SCardTransmit(SCARDHANDLE hCard, const SCARD_IO_REQUEST* pioSendPci,
                          LPCBYTE pbSendBuffer, DWORD cbSendLength, SCARD_IO_REQUEST* pioRecvPci,
                          LPBYTE pbRecvBuffer, LPDWORD pcbRecvLength) {
  FORWARD(transmit, hCard, pioSendPci, pbSendBuffer, cbSendLength, pioRecvPci, pbRecvBuffer,
          pcbRecvLength);
}

/* Every list this shim hands out with SCARD_AUTOALLOCATE comes from malloc; nothing else is
   allocated for the caller, since the list is always copied out of the real library's. */
EXPORT LONG SCardFreeMemory(SCARDCONTEXT hContext, LPCVOID pvMem) {
  (void)hContext;
  /* The cast only drops the const of the PC/SC signature. A null pointer is accepted, since free
     ignores it. */
  free((void*)pvMem);
  return SCARD_S_SUCCESS;
}

/* The length of the first name with its NUL and the list's closing NUL; 1 for an empty list. */
static DWORD FirstReaderListLength(const char* list, DWORD length) {
  /* The length is tested first, so a null list passed with length 0 is not read. */
  if (length == 0 || list[0] == '\0') return 1;
  const char* end = memchr(list, '\0', length);
  /* Without a NUL inside the given length, the whole of it counts as the name: "Unterminated" with
     length 12 gives 14. */
  DWORD nameLength = end ? (DWORD)(end - list) : length;
  return nameLength + 2;
}

/* Fetches the complete list from the real library, measures its first name, then answers one of
   three requests: a list allocated here, a copy into the caller's buffer, or, when mszReaders is
   null, the length alone. */
EXPORT LONG SCardListReaders(SCARDCONTEXT hContext, LPCSTR mszGroups, LPSTR mszReaders,
                             LPDWORD pcchReaders) {
  pthread_once(&g_once, LoadReal);
  /* freeMemory is required as well, because the fetched list has to go back to the library that
     allocated it. */
  if (!g_real.listReaders || !g_real.freeMemory) return SCARD_E_NO_SERVICE;
  if (!pcchReaders) return SCARD_E_INVALID_PARAMETER;

  char* all = NULL;
  DWORD allLength = SCARD_AUTOALLOCATE;
  /* With SCARD_AUTOALLOCATE the buffer argument is really the address of a pointer to fill in,
     hence the cast. */
  LONG rv = g_real.listReaders(hContext, mszGroups, (LPSTR)&all, &allLength);
  /* Returning here leaves the caller's buffer and length as they were. */
  if (rv != SCARD_S_SUCCESS) return rv;
  DWORD length = FirstReaderListLength(all, all ? allLength : 0);

  char* out = NULL;
  /* This has to be tested before the size comparison: SCARD_AUTOALLOCATE is the largest DWORD and
     would pass for a huge buffer, while mszReaders then points to a pointer. */
  if (mszReaders && *pcchReaders == SCARD_AUTOALLOCATE) {
    out = malloc(length);
    if (!out)
      rv = SCARD_E_NO_MEMORY;
    else
      *(char**)mszReaders = out;
  } else if (mszReaders) {
    if (*pcchReaders < length)
      rv = SCARD_E_INSUFFICIENT_BUFFER;
    else
      out = mszReaders;
  }
  if (out) {
    /* Zeroing the whole output supplies the closing NULs, so only the name's own length - 2 bytes
       are copied. For an empty list length is 1, and the guard below keeps that subtraction from
       wrapping around. */
    memset(out, 0, length);
    if (length > 1) memcpy(out, all, length - 2);
  }
  /* A buffer that is too small still learns the length it needs; when malloc fails the caller's
     length is left alone. */
  if (rv == SCARD_S_SUCCESS || rv == SCARD_E_INSUFFICIENT_BUFFER) *pcchReaders = length;
  /* Reached on the failure paths after the fetch too, so the full list is released whatever the
     caller gets. */
  g_real.freeMemory(hContext, all);
  return rv;
}
