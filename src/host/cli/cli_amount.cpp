#include <cstdio>

#include "host/cli/subcommands.h"

namespace kolvane::cli {

int RunAmount(int, char**) {
  std::fprintf(stderr, "kolvane amount: not available in this build\n");
  return 1;
}

}  // namespace kolvane::cli
