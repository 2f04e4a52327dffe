/*
 * Connects to the X server as a client of its own and turns window events and screen damage into
 * times on the local clock. WaitPainted and WaitGone take events through Next from one shared
 * queue, so an event that one of them reads and passes over is gone for the other. Call Drain
 * before the action to be timed, or a map left over from earlier work would be taken for the new
 * window.
 */
#include "paint_watch.h"

#include <poll.h>

#include <stdexcept>

namespace kolvane::bench {
namespace {

// The quiet time only decides that painting is over; it is not part of the time WaitPainted
// returns.
constexpr auto kQuiet = std::chrono::milliseconds(150);

}  // namespace

PaintWatch::PaintWatch(const std::string& display) {
  m_display = XOpenDisplay(display.c_str());
  if (m_display == nullptr) throw std::runtime_error("cannot open display " + display);
  int error = 0;
  if (!XDamageQueryExtension(m_display, &m_damageEvent, &error))
    throw std::runtime_error("the X server has no DAMAGE extension");
  Window root = DefaultRootWindow(m_display);
  // On the root this mask reports map, unmap and destroy of its direct children only, not of
  // windows nested deeper.
  XSelectInput(m_display, root, SubstructureNotifyMask);
  // On the root window, without a compositor, every drawing on the screen is reported.
  m_damage = XDamageCreate(m_display, root, XDamageReportRawRectangles);
  // Makes the server process both requests before the constructor returns, so a window mapped
  // right afterwards is not missed.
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
    // The cast above rounds down, so one millisecond is added: with 5.7 ms left, poll waits 6 and
    // not 5. Its result is not needed, as the loop looks at the queue and the clock again.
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
    // Override-redirect windows, such as menus and tooltips, bypass the window manager and are not
    // the window waited for.
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      window = event.xmap.window;
      break;
    }
  }
  // Starts at the map, so a window followed by no damage counts as painted when it was mapped.
  Clock::time_point painted = Clock::now();
  for (;;) {
    if (!Next(event, Clock::now() + kQuiet)) return painted;
    if (event.type == m_damageEvent + XDamageNotify) painted = Clock::now();
    // Each event starts a new quiet wait, so without this check a screen that keeps changing would
    // hold the loop forever.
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

}  // namespace kolvane::bench
