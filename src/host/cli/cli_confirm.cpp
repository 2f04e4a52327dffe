#include <cstdio>

#include "host/cli/subcommands.h"

namespace kolvane::cli {

int RunConfirm(int, char**) {
  std::fprintf(stderr, "kolvane confirm: not available in this build\n");
  return 1;
}

}  // namespace kolvane::cli
