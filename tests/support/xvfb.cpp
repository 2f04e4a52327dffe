#include "support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  for (int attempt = 0; attempt < 5 && m_display.empty(); ++attempt) {
    Start();
    if (!m_display.empty() && !Xdotool("getdisplaygeometry", 5)) Stop();
  }
  if (m_display.empty()) m_unavailable = prefix + "Xvfb did not start" + leaveOut;
}

void Xvfb::Start() {
  int fds[2];
  if (pipe(fds) != 0) return;
  m_pid = fork();
  if (m_pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[16] = {};
  ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
  close(fds[0]);
  if (n > 0) m_display = ":" + std::string(buf, static_cast<size_t>(n - (buf[n - 1] == '\n')));
}

void Xvfb::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
  m_display.clear();
}

Xvfb::~Xvfb() { Stop(); }

bool Xvfb::Xdotool(const std::string& args, int seconds) const {
  std::string cmd = "DISPLAY=" + m_display + " timeout " + std::to_string(seconds) + " xdotool " +
                    args + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool Xvfb::FocusOnlyDialog(int seconds) const {
  const std::string list =
      "DISPLAY=" + m_display + " xdotool search --onlyvisible --class kolvane 2>/dev/null";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<std::string> windows;
    if (FILE* out = popen(list.c_str(), "r")) {
      char line[64];
      while (std::fgets(line, sizeof line, out))
        windows.emplace_back(line, std::strcspn(line, "\n"));
      pclose(out);
    }
    if (windows.size() == 1) return Xdotool("windowfocus --sync " + windows.front());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Xvfb::Screenshot(const std::string& pngPath) const {
  std::string cmd = "DISPLAY=" + m_display + " import -window root '" + pngPath + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace kolvane::test
