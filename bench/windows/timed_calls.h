/* The frame of the Windows bench programs: PROGRAM OPERATION CALLS. Once the reader's library
   is loaded and the card is in its reader (as on a cardholder's PC when the page calls), the
   operation runs CALLS times in this process; each call prints "CALL <ms>" (by the performance
   counter), then "DONE" comes last. A failed call prints "FAIL <operation> <what>" and ends the
   program with 1. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* "ok", or what failed. */
typedef const char* (*TimedOperation)(const char* operation);

int RunTimedCalls(int argc, char** argv, TimedOperation run);

#ifdef __cplusplus
}
#endif
