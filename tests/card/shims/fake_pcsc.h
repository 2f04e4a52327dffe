#pragma once
/* Control entry points of the test-only fake PC/SC library, shared by the fake and its tests. */
#include <stdint.h>
#include <winscard.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The last PC/SC call the fake received, its arguments as integers in call order. */
struct KolvaneFakeCall {
  char function[32];
  uintptr_t args[8];
};

typedef int (*KolvaneFakeMarkerFn)(void);
typedef void (*KolvaneFakeSetResultFn)(LONG rv);
typedef void (*KolvaneFakeSetReadersFn)(const char* multiString, DWORD length);
typedef const struct KolvaneFakeCall* (*KolvaneFakeLastCallFn)(void);
typedef int (*KolvaneFakeCallCountFn)(void);
typedef void (*KolvaneFakeHoldConnectFn)(int hold);
typedef int (*KolvaneFakeConnectsHeldFn)(void);

/* Which copy of the fake this is. */
int KolvaneFakeMarker(void);
/* The value every PC/SC entry returns from now on (SCARD_S_SUCCESS at load). */
void KolvaneFakeSetResult(LONG rv);
/* The reader list SCardListReaders gives (a double-NUL terminated multi-string). */
void KolvaneFakeSetReaders(const char* multiString, DWORD length);
const struct KolvaneFakeCall* KolvaneFakeLastCall(void);
int KolvaneFakeCallCount(void);
/* While `hold` is set, SCardConnect does not return (it waits in this copy). */
void KolvaneFakeHoldConnect(int hold);
/* How many SCardConnect calls are waiting now. */
int KolvaneFakeConnectsHeld(void);

/* Values the fake writes into out arguments: the marker in the upper half tells the copies apart.
 */
#define KOLVANE_FAKE_CONTEXT(marker) ((SCARDCONTEXT)(((marker) << 16) | 0xC0))
#define KOLVANE_FAKE_CARD(marker) ((SCARDHANDLE)(((marker) << 16) | 0xCA))

#ifdef __cplusplus
}
#endif
