/* minimal_win32_client OPERATION CALLS: the floor of Kolvane.DLL's card operations, the
   floor's card steps through the system's winscard.dll, timed as the driver times the DLL.
   OPERATION: gentac, or login-transact (a login and the transact that follows, one call). */
#include <string.h>

#include "floor_card_steps.h"
#include "timed_calls.h"

static const char* Run(const char* operation) {
  if (strcmp(operation, "gentac") == 0) return FloorGenerateTac();
  if (strcmp(operation, "login-transact") == 0) {
    const char* login = FloorLogin();
    return strcmp(login, "ok") == 0 ? FloorTransact() : login;
  }
  return "unknown operation";
}

int main(int argc, char** argv) { return RunTimedCalls(argc, argv, &Run); }
