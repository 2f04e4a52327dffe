#include "support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "support/program_path.h"

namespace kolvane::test {

// A server that reported its display but takes no connection (another one, out of reach of its
// lock files, may answer there) is stopped, and another one started.
Xvfb::Xvfb() {
  const std::string prefix = "private X display unavailable: ";
  const std::string leaveOut = "; leave these tests out with ctest -LE display";
  for (const char* program : {"Xvfb", "xdotool"}) {
    if (ProgramInstalled(program)) continue;
    m_unavailable = prefix + program + " is not installed (scripts/install-deps)" + leaveOut;
    return;
  }
  // After a first try with the lowest free number, numbers far apart at random: servers of other
  // mount namespaces (parallel tests, another suite on the machine) see none of our lock files and
  // may all take the same lowest number.
  std::random_device random;
  for (int attempt = 0; attempt < 10 && m_display.empty(); ++attempt) {
    Start(attempt == 0 ? -1 : static_cast<int>(200 + random() % 3000));
    if (!m_display.empty() && !Xdotool("getdisplaygeometry", 5)) Stop();
  }
  if (m_display.empty()) m_unavailable = prefix + "Xvfb did not start" + leaveOut;
}

void Xvfb::Start(int number) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    // A test that dies without its destructors does not leave the server behind.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string fd = std::to_string(fds[1]);
    if (number < 0)
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    // With a number given, the server still writes it to the descriptor once it is ready.
    std::string display = ":" + std::to_string(number);
    execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[16] = {};
  ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
  close(fds[0]);
  if (n <= 0) return;
  // The number up to its newline; a length GCC 12 cannot prove positive makes it warn at -O3.
  buf[std::strcspn(buf, "\n")] = '\0';
  m_display = std::string(":") + buf;
}

void Xvfb::Stop() {
  // -1 must not reach kill(), where it means every process that may be signalled.
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
  m_display.clear();
}

Xvfb::~Xvfb() { Stop(); }

bool Xvfb::Xdotool(const std::string& args, int seconds) const {
  // timeout ends a hung xdotool with a non-zero status, which counts as failure here. The shell
  // parses args, so they need quoting as on a command line.
  std::string cmd = "DISPLAY=" + m_display + " timeout " + std::to_string(seconds) + " xdotool " +
                    args + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::vector<std::string> Xvfb::VisibleDialogs() const {
  const std::string list =
      "DISPLAY=" + m_display + " xdotool search --onlyvisible --class kolvane 2>/dev/null";
  std::vector<std::string> windows;
  if (FILE* out = popen(list.c_str(), "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, out)) windows.emplace_back(line, std::strcspn(line, "\n"));
    pclose(out);
  }
  return windows;
}

std::string Xvfb::OnlyDialog(int seconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto windows = VisibleDialogs();
    // None and several both mean keep polling, so the caller gets a window only when there is no
    // doubt which one.
    if (windows.size() == 1) return windows.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

bool Xvfb::FocusOnlyDialog(int seconds) const {
  const std::string window = OnlyDialog(seconds);
  return !window.empty() && Xdotool("windowfocus --sync " + window);
}

bool Xvfb::WaitGone(const std::string& window, int seconds) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto windows = VisibleDialogs();
    // The id is compared, so another dialog that has opened since does not count as the old one.
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Xvfb::Screenshot(const std::string& pngPath, const std::string& window) const {
  std::string cmd =
      "DISPLAY=" + m_display + " import -window '" + window + "' '" + pngPath + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace kolvane::test
