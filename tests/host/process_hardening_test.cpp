// kolvane-host and kolvane hold keys: neither may leave them in a core dump or to a debugger.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_process.h"

#ifndef KOLVANE_CLI_PATH
#error "KOLVANE_CLI_PATH must name the kolvane binary"
#endif

namespace kolvane::test {
namespace {

using namespace std::chrono_literals;

// The unprivileged user the programs run as here: their /proc entries then belong to root only
// when they are not dumpable.
constexpr uid_t kNobody = 65534;

struct CoreState {
  std::string softLimit, hardLimit;
  uid_t procOwner = kNobody;
};

CoreState ReadCoreState(pid_t pid) {
  CoreState s;
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (line.rfind("Max core file size", 0) != 0) continue;
    std::istringstream words(line.substr(sizeof("Max core file size") - 1));
    words >> s.softLimit >> s.hardLimit;
  }
  struct stat st {};
  if (stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &st) == 0) s.procOwner = st.st_uid;
  return s;
}

TEST(ProcessHardening, NeitherProgramCanDumpCoreOrBeAttachedTo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to start a program as another user";
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;  // the program then waits for its standard input
  } cases[] = {
      {.name = "kolvane-host",
       .program = HostProcess::HostPath(),
       .args = {"chrome-extension://test/"}},
      {.name = "kolvane key wrap",
       .program = KOLVANE_CLI_PATH,
       .args = {"key", "wrap", "--master", "-", "00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostProcess::Launch launch;
    launch.program = c.program;
    launch.args = c.args;
    launch.env = {{"KOLVANE_CONFIG", "/nonexistent/kolvane.conf"}};
    launch.user = kNobody;
    launch.allowCoreDumps = true;  // as `ulimit -c unlimited` before starting it
    HostProcess process(launch);
    // The child raised the limit before it ran the program: only the program lowers it again.
    CoreState state;
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      state = ReadCoreState(process.Pid());
      if (state.hardLimit == "0" && state.procOwner == 0) break;
    }
    EXPECT_EQ(state.softLimit, "0");
    EXPECT_EQ(state.hardLimit, "0");
    EXPECT_EQ(state.procOwner, 0u) << "the process is dumpable";
    process.CloseAndWait(10000);
  }
}

}  // namespace
}  // namespace kolvane::test
