#include <cstdio>

#include "host/cli/subcommands.h"

namespace kolvane::cli {

int RunKey(int, char**) {
  std::fprintf(stderr, "kolvane key: not available in this build\n");
  return 1;
}

}  // namespace kolvane::cli
