#include <cstdio>

#include "host/cli/subcommands.h"

namespace kolvane::cli {

int RunCall(int, char**) {
  std::fprintf(stderr, "kolvane call: not available in this build\n");
  return 1;
}

}  // namespace kolvane::cli
