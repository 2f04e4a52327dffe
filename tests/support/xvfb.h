#pragma once
#include <sys/types.h>

#include <string>

namespace kolvane::test {

// A private X server for one test, started and stopped by it. It does not reset when its last
// client leaves, so that one dialog process after another finds it accepting connections.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Display() const { return m_display; }
  // Why there is no display (Xvfb or xdotool missing, or the server did not start), or empty.
  const std::string& Unavailable() const { return m_unavailable; }
  // Runs `xdotool ARGS` on this display, for at most `seconds`; true when it succeeded.
  bool Xdotool(const std::string& args, int seconds = 10) const;
  // Waits until exactly one window of the dialogs (class "kolvane") is visible, for at most
  // `seconds`, and gives it the keyboard.
  bool FocusOnlyDialog(int seconds = 10) const;
  // A screenshot of the whole screen, for a person to look at.
  bool Screenshot(const std::string& pngPath) const;

 private:
  void Start();
  void Stop();

  pid_t m_pid = -1;
  std::string m_display;
  std::string m_unavailable;
};

}  // namespace kolvane::test
