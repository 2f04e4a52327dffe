// The module on a real X display, in a process where nothing touched Qt before it, as in the
// host: a dialog asked for from another thread must paint and take the keyboard. Xvfb is
// started and stopped by the test; xdotool presses the key.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "dialogs/dialog_runner.h"
#include "platform/dynamic_library.h"

namespace {

using namespace std::chrono_literals;

class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
    close(fds[0]);
    if (n > 0) m_display = ":" + std::string(buf, static_cast<size_t>(n - (buf[n - 1] == '\n')));
  }
  ~Xvfb() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  const std::string& Display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

// Returns the child's exit status, or -1 when it did not end within `limit`.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(QtRunnerOnXDisplay, AMessageBoxAskedFromAnotherThreadTakesTheKeyboard) {
  Xvfb xvfb;
  ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");

  pid_t child = fork();
  if (child == 0) {
    using Create = kolvane::dialogs::DialogRunner* (*)();
    using Destroy = void (*)(kolvane::dialogs::DialogRunner*);
    auto module = kolvane::platform::DynamicLibrary::Open(KOLVANE_QT_MODULE, true);
    if (!module) _exit(10);
    auto create = reinterpret_cast<Create>(module->Symbol("KolvaneCreateDialogRunner"));
    auto destroy = reinterpret_cast<Destroy>(module->Symbol("KolvaneDestroyDialogRunner"));
    if (!create || !destroy) _exit(11);
    kolvane::dialogs::DialogRunner* runner = create();
    runner->ShowMessage("請插入晶片金融卡", "使用者注意", kolvane::dialogs::MessageIcon::Warning);
    destroy(runner);
    _exit(0);
  }
  // Press Enter in the box once it is up; a box that never gets the key keeps the child alive.
  int status = -1;
  for (int attempt = 0; attempt < 40 && status == -1; ++attempt) {
    std::string cmd = "DISPLAY=" + xvfb.Display() +
                      " xdotool search --sync --onlyvisible --name . windowfocus --sync key Return"
                      " >/dev/null 2>&1";
    (void)std::system(("timeout 5 sh -c '" + cmd + "'").c_str());
    int s = 0;
    pid_t r = waitpid(child, &s, WNOHANG);
    if (r == child)
      status = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
    else
      std::this_thread::sleep_for(250ms);
  }
  if (status == -1) status = WaitFor(child, 1000ms);
  EXPECT_EQ(status, 0) << "the message box did not take Enter";
}

}  // namespace
