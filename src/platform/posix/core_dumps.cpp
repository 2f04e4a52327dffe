#include "platform/posix/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kolvane::platform {

void DisableCoreDumps() {
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
    std::fprintf(stderr, "%s: cannot make the process non-dumpable: %s\n",
                 program_invocation_short_name, std::strerror(errno));
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_CORE, &none) != 0)
    std::fprintf(stderr, "%s: cannot turn off core dumps: %s\n", program_invocation_short_name,
                 std::strerror(errno));
}

}  // namespace kolvane::platform
