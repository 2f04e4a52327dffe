#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <string>

#include "table.h"

namespace kolvane::bench {

// Watches an X display from outside the programs measured: when a top-level window is mapped
// and when the screen has been painted. Painted means the last damage of the burst that
// follows the map, once the screen has stayed still for a while.
class PaintWatch {
 public:
  explicit PaintWatch(const std::string& display);
  ~PaintWatch();
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;

  // Forgets what happened so far.
  void Drain();
  // Waits for a top-level window to appear and be painted; returns when it was painted and
  // sets `window`. Throws after `timeoutMs`.
  Clock::time_point WaitPainted(unsigned long& window, int timeoutMs = 20000);
  // Waits for the window to be unmapped or destroyed; returns when that happened.
  Clock::time_point WaitGone(unsigned long window, int timeoutMs = 20000);

 private:
  bool Next(XEvent& event, Clock::time_point deadline);

  Display* m_display = nullptr;
  Damage m_damage = 0;
  int m_damageEvent = 0;
};

}  // namespace kolvane::bench
