/* A stand-in for the PC/SC library: records each call and returns canned values. */
#include "fake_pcsc.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifndef KOLVANE_FAKE_MARKER
#error "KOLVANE_FAKE_MARKER must name this copy"
#endif

/* Keeps the entries visible to a lookup by name even if the library is built with hidden symbols. */
#define EXPORT __attribute__((visibility("default")))

/* Static, so each loaded copy has its own state, which starts afresh when the copy is unloaded and
   loaded again. */
static struct KolvaneFakeCall g_last;
static int g_count;
static LONG g_result = SCARD_S_SUCCESS;
/* A NUL ends each name, and the array's own terminator ends the list, so the length of 31 counts
   them all. */
static char g_readers[1024] = "Fake Reader 00\0Fake Reader 01\0";
static DWORD g_readersLength = sizeof("Fake Reader 00\0Fake Reader 01\0");
static void* g_allocated;
/* Atomic because one thread sets the hold while another waits in SCardConnect. */
static atomic_int g_holdConnect;
static atomic_int g_connectsHeld;

/* The record is cleared first, so arguments a shorter call does not have read as zero. Names are
   cut to 31 characters and arguments to eight; the longest entry, SCardTransmit, has seven. */
static void Record(const char* function, int n, const uintptr_t* args) {
  memset(&g_last, 0, sizeof g_last);
  snprintf(g_last.function, sizeof g_last.function, "%s", function);
  for (int i = 0; i < n && i < 8; ++i) g_last.args[i] = args[i];
  ++g_count;
}
/* A macro, so that __func__ is the name of the entry that uses it and not that of a helper. */
#define RECORD(...)                            \
  do {                                         \
    const uintptr_t a[] = {__VA_ARGS__};       \
    Record(__func__, sizeof a / sizeof *a, a); \
  } while (0)
#define U(x) ((uintptr_t)(x))

/* Lets a test see that this copy left the process. */
__attribute__((destructor)) static void AnnounceUnload(void) {
  /* With the variable unset or empty nothing is written. A copy still loaded at process exit
     passes through here too. */
  const char* log = getenv("KOLVANE_FAKE_PCSC_LOG");
  if (!log || !*log) return;
  FILE* f = fopen(log, "a");
  if (!f) return;
  fprintf(f, "unloaded %d\n", KOLVANE_FAKE_MARKER);
  fclose(f);
}

EXPORT int KolvaneFakeMarker(void) { return KOLVANE_FAKE_MARKER; }
EXPORT void KolvaneFakeSetResult(LONG rv) { g_result = rv; }
EXPORT void KolvaneFakeSetReaders(const char* multiString, DWORD length) {
  /* A longer list is cut to the 1024 bytes of the array, which may take its closing NULs with it. */
  if (length > sizeof g_readers) length = sizeof g_readers;
  memcpy(g_readers, multiString, length);
  g_readersLength = length;
}
/* Points at the live record, which the next PC/SC call overwrites. */
EXPORT const struct KolvaneFakeCall* KolvaneFakeLastCall(void) { return &g_last; }
EXPORT int KolvaneFakeCallCount(void) { return g_count; }
EXPORT void KolvaneFakeHoldConnect(int hold) { atomic_store(&g_holdConnect, hold); }
/* Lets a test wait until another thread is really inside SCardConnect before it goes on. */
EXPORT int KolvaneFakeConnectsHeld(void) { return atomic_load(&g_connectsHeld); }

EXPORT LONG SCardEstablishContext(DWORD dwScope, LPCVOID pvReserved1, LPCVOID pvReserved2,
                                  LPSCARDCONTEXT phContext) {
  RECORD(U(dwScope), U(pvReserved1), U(pvReserved2), U(phContext));
  /* The out argument is written on success alone, so after a forced error it still holds the
     caller's value. */
  if (g_result == SCARD_S_SUCCESS && phContext)
    *phContext = KOLVANE_FAKE_CONTEXT(KOLVANE_FAKE_MARKER);
  return g_result;
}

EXPORT LONG SCardReleaseContext(SCARDCONTEXT hContext) {
  RECORD(U(hContext));
  return g_result;
}

/* Follows the PC/SC rules for the length: query, caller's buffer or SCARD_AUTOALLOCATE. */
EXPORT LONG SCardListReaders(SCARDCONTEXT hContext, LPCSTR mszGroups, LPSTR mszReaders,
                             LPDWORD pcchReaders) {
  /* The incoming length is recorded as a fifth value, because the caller's variable may be
     overwritten below. */
  RECORD(U(hContext), U(mszGroups), U(mszReaders), U(pcchReaders),
         pcchReaders ? U(*pcchReaders) : 0);
  if (g_result != SCARD_S_SUCCESS) return g_result;
  if (!pcchReaders) return SCARD_E_INVALID_PARAMETER;
  if (!mszReaders) {
    *pcchReaders = g_readersLength;
    return SCARD_S_SUCCESS;
  }
  /* Must be tested before the value is used as a size, or it would pass for a very large buffer. */
  if (*pcchReaders == SCARD_AUTOALLOCATE) {
    char* copy = malloc(g_readersLength);
    if (!copy) return SCARD_E_NO_MEMORY;
    memcpy(copy, g_readers, g_readersLength);
    g_allocated = copy;
    *(char**)mszReaders = copy;
    *pcchReaders = g_readersLength;
    return SCARD_S_SUCCESS;
  }
  /* The room is saved before the needed length replaces it, so a caller with 8 bytes gets
     SCARD_E_INSUFFICIENT_BUFFER and learns that it needs 31. */
  DWORD room = *pcchReaders;
  *pcchReaders = g_readersLength;
  if (room < g_readersLength) return SCARD_E_INSUFFICIENT_BUFFER;
  memcpy(mszReaders, g_readers, g_readersLength);
  return SCARD_S_SUCCESS;
}

EXPORT LONG SCardConnect(SCARDCONTEXT hContext, LPCSTR szReader, DWORD dwShareMode,
                         DWORD dwPreferredProtocols, LPSCARDHANDLE phCard,
                         LPDWORD pdwActiveProtocol) {
  /* A reader that never answers: the caller stays inside this copy until it is let go. */
  if (atomic_load(&g_holdConnect)) {
    atomic_fetch_add(&g_connectsHeld, 1);
    while (atomic_load(&g_holdConnect)) {
      /* One million nanoseconds, so the hold is checked about once a millisecond. */
      struct timespec pause = {0, 1000000};
      nanosleep(&pause, NULL);
    }
    atomic_fetch_sub(&g_connectsHeld, 1);
  }
  /* Recorded after the hold ends: while a connect waits, neither the call count nor the last call
     shows it. */
  RECORD(U(hContext), U(szReader), U(dwShareMode), U(dwPreferredProtocols), U(phCard),
         U(pdwActiveProtocol));
  if (g_result == SCARD_S_SUCCESS) {
    if (phCard) *phCard = KOLVANE_FAKE_CARD(KOLVANE_FAKE_MARKER);
    if (pdwActiveProtocol) *pdwActiveProtocol = SCARD_PROTOCOL_T1;
  }
  return g_result;
}

#ifndef KOLVANE_FAKE_NO_RECONNECT
/* Left out of the copy that plays a library without this entry. */
EXPORT LONG SCardReconnect(SCARDHANDLE hCard, DWORD dwShareMode, DWORD dwPreferredProtocols,
                           DWORD dwInitialization, LPDWORD pdwActiveProtocol) {
  RECORD(U(hCard), U(dwShareMode), U(dwPreferredProtocols), U(dwInitialization),
         U(pdwActiveProtocol));
  return g_result;
}
#endif

EXPORT LONG SCardDisconnect(SCARDHANDLE hCard, DWORD dwDisposition) {
  RECORD(U(hCard), U(dwDisposition));
  return g_result;
}

/* Answers every command with status 90 00 when the receive buffer has room for it. */
EXPORT LONG SCardTransmit(SCARDHANDLE hCard, const SCARD_IO_REQUEST* pioSendPci,
                          LPCBYTE pbSendBuffer, DWORD cbSendLength, SCARD_IO_REQUEST* pioRecvPci,
                          LPBYTE pbRecvBuffer, LPDWORD pcbRecvLength) {
  RECORD(U(hCard), U(pioSendPci), U(pbSendBuffer), U(cbSendLength), U(pioRecvPci), U(pbRecvBuffer),
         U(pcbRecvLength));
  /* A forced error leaves the receive buffer and its length as they were. */
  if (g_result != SCARD_S_SUCCESS) return g_result;
  if (!pcbRecvLength || !pbRecvBuffer) return SCARD_E_INVALID_PARAMETER;
  if (*pcbRecvLength < 2) return SCARD_E_INSUFFICIENT_BUFFER;
  pbRecvBuffer[0] = 0x90;
  pbRecvBuffer[1] = 0x00;
  *pcbRecvLength = 2;
  return SCARD_S_SUCCESS;
}

/* Frees only what this fake handed out, so a test may pass any pointer through. */
EXPORT LONG SCardFreeMemory(SCARDCONTEXT hContext, LPCVOID pvMem) {
  RECORD(U(hContext), U(pvMem));
  if (pvMem && pvMem == g_allocated) {
    free(g_allocated);
    /* Forgotten once freed, so the same address passed again is ignored and not freed twice. */
    g_allocated = NULL;
  }
  return g_result;
}
