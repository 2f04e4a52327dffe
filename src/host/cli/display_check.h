#pragma once
// Whether the display the dialogs would use can be opened from here.
#include <string>

namespace kolvane::cli {

struct DisplayCheck {
  // Other: a platform that is neither X nor Wayland (QT_QPA_PLATFORM=offscreen, vnc, ...),
  // which is not checked here.
  enum class Outcome { Opened, NotSet, Failed, Other };
  Outcome outcome = Outcome::NotSet;
  std::string display;  // "the X display ':0'" or "the Wayland display 'wayland-0'"
  std::string why;      // Failed: why it did not open
};

// Opens, and closes again, the display the dialog module picks, as it picks it
// (dialogs::ChooseDisplayPlatform): Wayland through WAYLAND_DISPLAY, else X through DISPLAY.
DisplayCheck CheckDisplay();

// What to do about a display that failed or is not set.
inline constexpr char kDisplayFix[] =
    "run it in the desktop session the browser runs in: WAYLAND_DISPLAY (on a Wayland desktop) "
    "or DISPLAY (on X) must name a display that is there";

}  // namespace kolvane::cli
