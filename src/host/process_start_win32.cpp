#include "host/process_start.h"

#include <fcntl.h>
#include <io.h>
#include <ole2.h>
#include <windows.h>

#include <cstdio>

namespace kolvane::host {

void StartProcess() {
  // The frames are bytes: no CR is added before a LF going out, nor taken away coming in, by
  // whatever reads or writes the standard streams through the C library.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // No box of the system's own waits for a cardholder who did not ask for one: a failure is the
  // host's to report.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  // The confirmation page's WebBrowser control needs OLE on the thread that shows the dialogs,
  // the serving thread; it stays initialised for the process's life. Without it the page area
  // stays empty and the dialog runs as without it.
  if (FAILED(OleInitialize(nullptr)))
    std::fputs("kolvane-host: OLE cannot be initialised: the confirmation page stays empty\n",
               stderr);
}

const char* SettingsHelp() {
  return "Settings: HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane (values MasterKey, AllowedOrigins), the\n"
         "64-bit view first, and one key per bank below it, Banks\\NAME (the same values): a\n"
         "page's object uses the master key of the bank that lists the page's origin.\n";
}

}  // namespace kolvane::host
