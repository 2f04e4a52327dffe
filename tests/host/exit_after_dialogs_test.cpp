// kolvane-host and `kolvane call` with the real Qt dialogs on an X display, shown and then left:
// the process must exit normally every time (no exit handler may run beside the toolkit's own
// threads). KOLVANE_EXIT_REPEATS sets the number of rounds (a few hundred for a soak run).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host_process.h"
#include "support/skip.h"
#include "support/xvfb.h"

namespace kolvane::test {
namespace {

using namespace std::chrono_literals;

constexpr char kMaster[] = "0123456789ABCDEFFEDCBA9876543210";
constexpr char kSession[] = "00112233445566778899AABBCCDDEEFF";
constexpr int64_t kReaderCancelled = static_cast<int32_t>(0x80110006);

int Repeats() {
  const char* n = std::getenv("KOLVANE_EXIT_REPEATS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 20;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The fake PC/SC library lists two readers, so Login opens the reader dialog at once.
class ExitAfterDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    KOLVANE_SKIP_IF_UNAVAILABLE(m_xvfb.Unavailable());
    m_wrapped =
        Output(std::string(KOLVANE_CLI_PATH) + " key wrap --master " + kMaster + " " + kSession);
    ASSERT_EQ(m_wrapped.size(), 48u);
  }
  std::map<std::string, std::string> Env() const {
    return {{"KOLVANE_CONFIG", m_settings.path()},
            {"DISPLAY", m_xvfb.Display()},
            {"QT_QPA_PLATFORM", ""},
            {"KOLVANE_TEST_UI", ""}};
  }

  Xvfb m_xvfb;
  SettingsFile m_settings{std::string("master_key = ") + kMaster + "\npcsc_library = " +
                          KOLVANE_FAKE_PCSC + "\nallowed_origins = https://bank.example\n"};
  std::string m_wrapped;
};

// End of input while the reader dialog is up: the dialog ends as cancelled, the reply is
// written, and the host exits with status 0.
TEST_F(ExitAfterDialogs, HostExitsNormallyAfterItsDialog) {
  const int repeats = Repeats();
  int abnormal = 0;
  for (int round = 0; round < repeats; ++round) {
    HostProcess host(Env());
    auto created = host.Call({{"id", 1},
                              {"call", "create"},
                              {"origin", "https://bank.example"},
                              {"top_origin", "https://bank.example"}});
    ASSERT_TRUE(created.contains("object")) << created.dump();
    host.Send({{"id", 2},
               {"object", created["object"]},
               {"call", "Login"},
               {"args", {m_wrapped, false}}});
    ASSERT_TRUE(m_xvfb.FocusOnlyDialog()) << "round " << round << ": no dialog";
    int status = host.CloseAndWait(20000);
    auto reply = host.Poll(1000);
    EXPECT_EQ(reply.value("/properties/ErrCode"_json_pointer, int64_t{0}), kReaderCancelled)
        << "round " << round << ": " << reply.dump();
    if (status != 0) {
      ++abnormal;
      ADD_FAILURE() << "round " << round << ": exit status " << status;
    }
  }
  EXPECT_EQ(abnormal, 0) << "of " << repeats << " rounds";
}

// Escape in the reader dialog of `kolvane call`: the reply is printed and the tool exits 0.
TEST_F(ExitAfterDialogs, CallExitsNormallyAfterItsDialog) {
  const int repeats = Repeats();
  int abnormal = 0;
  for (const auto& [key, value] : Env()) {
    if (value.empty())
      unsetenv(key.c_str());
    else
      setenv(key.c_str(), value.c_str(), 1);
  }
  for (int round = 0; round < repeats; ++round) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(KOLVANE_CLI_PATH, KOLVANE_CLI_PATH, "call", "Login", m_wrapped.c_str(), "false",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    EXPECT_TRUE(m_xvfb.FocusOnlyDialog()) << "round " << round << ": no dialog";
    m_xvfb.Xdotool("key Escape");
    std::string printed;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_NE(printed.find("\"ErrCode\":" + std::to_string(kReaderCancelled)), std::string::npos)
        << "round " << round << ": " << printed;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++abnormal;
      ADD_FAILURE() << "round " << round << ": "
                    << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
  }
  EXPECT_EQ(abnormal, 0) << "of " << repeats << " rounds";
}

}  // namespace
}  // namespace kolvane::test
