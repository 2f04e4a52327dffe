#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace kolvane::test {

// A private X server for one test, started and stopped by it. It does not reset when its last
// client leaves, so that one dialog process after another finds it accepting connections.
class Xvfb {
 public:
  Xvfb();
  // The display that is already there (a person's): nothing is started or stopped.
  explicit Xvfb(std::string existingDisplay) : m_display(std::move(existingDisplay)) {}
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
  // The same wait; the dialog's window id, or empty when there was none.
  std::string OnlyDialog(int seconds = 10) const;
  // Waits until `window` is no longer shown, for at most `seconds`.
  bool WaitGone(const std::string& window, int seconds = 10) const;
  // A screenshot of the whole screen, or of one window, for a person to look at.
  bool Screenshot(const std::string& pngPath, const std::string& window = "root") const;

 private:
  // A server on the lowest free display (`number` < 0) or on that number.
  void Start(int number);
  void Stop();
  std::vector<std::string> VisibleDialogs() const;

  pid_t m_pid = -1;
  std::string m_display;
  std::string m_unavailable;
};

}  // namespace kolvane::test
