#include "host/process_start.h"

#include <csignal>

#include "platform/posix/core_dumps.h"

namespace kolvane::host {

void StartProcess() {
  platform::DisableCoreDumps();
  std::signal(SIGPIPE, SIG_IGN);
}

const char* SettingsHelp() {
  return "Settings: $KOLVANE_CONFIG, else $XDG_CONFIG_HOME/kolvane/kolvane.conf, else\n"
         "/etc/kolvane/kolvane.conf (keys master_key, pcsc_library, code_page, allowed_origins).\n";
}

}  // namespace kolvane::host
