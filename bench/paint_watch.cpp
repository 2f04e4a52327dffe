#include "paint_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace kolvane::bench {
namespace {

constexpr auto kQuiet = std::chrono::milliseconds(150);

}  // namespace

PaintWatch::PaintWatch(const std::string& display) {
  m_display = XOpenDisplay(display.c_str());
  if (m_display == nullptr) throw std::runtime_error("cannot open display " + display);
  int error = 0;
  if (!XDamageQueryExtension(m_display, &m_damageEvent, &error))
    throw std::runtime_error("the X server has no DAMAGE extension");
  Window root = DefaultRootWindow(m_display);
  XSelectInput(m_display, root, SubstructureNotifyMask);
  // On the root window, without a compositor, every drawing on the screen is reported.
  m_damage = XDamageCreate(m_display, root, XDamageReportRawRectangles);
  XSync(m_display, False);
}

PaintWatch::~PaintWatch() {
  if (m_damage) XDamageDestroy(m_display, m_damage);
  XCloseDisplay(m_display);
}

bool PaintWatch::Next(XEvent& event, Clock::time_point deadline) {
  while (XPending(m_display) == 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(m_display), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()) + 1);
  }
  XNextEvent(m_display, &event);
  return true;
}

void PaintWatch::Drain() {
  XSync(m_display, False);
  XEvent event;
  while (XPending(m_display) > 0) XNextEvent(m_display, &event);
}

Clock::time_point PaintWatch::WaitPainted(unsigned long& window, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  XEvent event;
  window = 0;
  for (;;) {
    if (!Next(event, deadline)) throw std::runtime_error("no window was mapped");
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      window = event.xmap.window;
      break;
    }
  }
  Clock::time_point painted = Clock::now();
  for (;;) {
    if (!Next(event, Clock::now() + kQuiet)) return painted;
    if (event.type == m_damageEvent + XDamageNotify) painted = Clock::now();
    if (Clock::now() > deadline) throw std::runtime_error("the screen never settled");
  }
}

Clock::time_point PaintWatch::WaitGone(unsigned long window, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  XEvent event;
  for (;;) {
    if (!Next(event, deadline)) {
      char* name = nullptr;
      XFetchName(m_display, window, &name);
      std::string shown = name ? name : "";
      if (name) XFree(name);
      throw std::runtime_error("the window " + std::to_string(window) + " (" + shown +
                               ") did not go");
    }
    if ((event.type == UnmapNotify && event.xunmap.window == window) ||
        (event.type == DestroyNotify && event.xdestroywindow.window == window))
      return Clock::now();
  }
}

Xvfb::Xvfb() {
  // Another X server starting at the same moment may take the display Xvfb chose: try again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Launch()) return;
    Terminate();
  }
  throw std::runtime_error("Xvfb did not start");
}

bool Xvfb::Launch() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  m_pid = fork();
  if (m_pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-noreset",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[16] = {};
  ssize_t n = read(fds[0], buf, sizeof(buf) - 1);
  close(fds[0]);
  if (n <= 0) return false;
  m_display = ":" + std::string(buf, static_cast<size_t>(n - (buf[n - 1] == '\n')));
  ::Display* probe = XOpenDisplay(m_display.c_str());
  if (probe == nullptr) return false;
  XCloseDisplay(probe);
  return true;
}

void Xvfb::Terminate() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

Xvfb::~Xvfb() { Terminate(); }

}  // namespace kolvane::bench
