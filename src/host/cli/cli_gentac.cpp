#include <cstdio>

#include "host/cli/subcommands.h"

namespace kolvane::cli {

int RunGentac(int, char**) {
  std::fprintf(stderr, "kolvane gentac: not available in this build\n");
  return 1;
}

}  // namespace kolvane::cli
