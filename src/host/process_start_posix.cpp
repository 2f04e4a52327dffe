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
         "/etc/kolvane/kolvane.conf (keys master_key, pcsc_library, code_page, allowed_origins);\n"
         "and, unless $KOLVANE_CONFIG is set, one file per bank, NAME.conf in "
         "/etc/kolvane/banks.d\n"
         "and $XDG_CONFIG_HOME/kolvane/banks.d (master_key, allowed_origins): a page's object "
         "uses\n"
         "the master key of the bank that lists the page's origin.\n";
}

}  // namespace kolvane::host
