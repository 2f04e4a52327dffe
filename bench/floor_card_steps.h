/* The card steps of the floors: the APDUs the component sends, in the same order, with nothing
   around them, through the platform's PC/SC API (pcsclite on Linux, winscard.dll on Windows).
   Each returns "ok" or the failing step; login keeps its context and connection for the
   transact that follows, as the component does. gentac waits 100 ms before it connects, as the
   component must. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

const char* FloorGenerateTac(void);
const char* FloorLogin(void);
const char* FloorTransact(void);

#ifdef __cplusplus
}
#endif
