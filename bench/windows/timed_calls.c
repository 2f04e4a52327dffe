#include "timed_calls.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <winscard.h>

enum { kCardWaitMs = 60000 };

/* The stand-in's readers listen from the first context on; the card program then connects. */
static int WaitForCard(void) {
  SCARDCONTEXT context;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, NULL, NULL, &context) != SCARD_S_SUCCESS) return 0;
  char readers[256];
  DWORD length = sizeof readers;
  int present = 0;
  if (SCardListReadersA(context, NULL, readers, &length) == SCARD_S_SUCCESS) {
    SCARD_READERSTATEA state;
    memset(&state, 0, sizeof state);
    state.szReader = readers;
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    for (DWORD waited = 0; !present && waited < kCardWaitMs;) {
      DWORD start = GetTickCount();
      if (SCardGetStatusChangeA(context, kCardWaitMs - waited, &state, 1) != SCARD_S_SUCCESS) break;
      present = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
      state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
      waited += GetTickCount() - start;
    }
  }
  SCardReleaseContext(context);
  return present;
}

int RunTimedCalls(int argc, char** argv, TimedOperation run) {
  if (argc != 3 || atoi(argv[2]) < 1) {
    fprintf(stderr, "usage: %s OPERATION CALLS\n", argv[0]);
    return 2;
  }
  if (!WaitForCard()) {
    printf("FAIL %s no card in the reader\n", argv[1]);
    return 1;
  }
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  for (int i = 0, calls = atoi(argv[2]); i < calls; ++i) {
    QueryPerformanceCounter(&start);
    const char* result = run(argv[1]);
    QueryPerformanceCounter(&end);
    if (strcmp(result, "ok") != 0) {
      printf("FAIL %s %s\n", argv[1], result);
      return 1;
    }
    printf("CALL %.3f\n",
           1000.0 * (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart);
    fflush(stdout);
  }
  printf("DONE\n");
  fflush(stdout);
  return 0;
}
