#pragma once

namespace kolvane::host {

// What the host process sets up before it reads a request, as its platform needs: on POSIX no
// core dumps and SIGPIPE ignored (a write to a peer gone fails, and the host ends after releasing
// its objects); on Windows binary standard streams, no error boxes of the system, and OLE on the
// serving thread for the dialogs.
void StartProcess();

// The help's line on where the settings come from.
const char* SettingsHelp();

}  // namespace kolvane::host
