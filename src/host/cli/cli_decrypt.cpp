#include <cstdio>

#include "host/cli/subcommands.h"

namespace kolvane::cli {

int RunDecrypt(int, char**) {
  std::fprintf(stderr, "kolvane decrypt: not available in this build\n");
  return 1;
}

}  // namespace kolvane::cli
