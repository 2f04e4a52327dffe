// kolvane_bench [--quick] [SECTION...]: one table of kolvane-host's figures beside their
// floors, measured interleaved. Sections: startup operations digest dialogs percall windows
// (all by default; windows needs $KOLVANE_BENCH_WINDOWS_BUILD). Needs root (the private pcscd) and
// Xvfb.
#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>

#include "bench_setup.h"
#include "table.h"

using namespace kolvane::bench;

int main(int argc, char** argv) {
  Plan plan;
  std::set<std::string> sections;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      plan.quick = true;
    else
      sections.insert(argv[i]);
  }
  auto wanted = [&](const char* name) { return sections.empty() || sections.count(name) > 0; };
  try {
    BenchFolder folder;
    PrintHeader();
    if (wanted("startup")) BenchStartup(plan, folder);
    if (wanted("operations")) BenchOperations(plan, folder);
    if (wanted("digest")) BenchDigest(plan, folder);
    if (wanted("dialogs")) BenchDialogs(plan, folder);
    if (wanted("percall")) BenchPerCall(plan);
    if (wanted("windows")) BenchWindows(plan, folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kolvane_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
