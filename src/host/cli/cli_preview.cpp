#include <cstdio>

#include "host/cli/subcommands.h"

namespace kolvane::cli {

int RunPreview(int, char**) {
  std::fprintf(stderr, "kolvane preview: not available in this build\n");
  return 1;
}

}  // namespace kolvane::cli
