#pragma once
// Whether the display the dialogs would use can be opened from here.
#include <string>

namespace kolvane::cli {

struct DisplayCheck {
  enum class Outcome { Opened, NotSet, Failed };
  Outcome outcome = Outcome::NotSet;
  std::string display;  // "the X display ':0'" or "the Wayland display 'wayland-0'"
  std::string why;      // Failed: why it did not open
};

// Opens, and closes again, the display the dialog module picks as it does: Wayland when
// QT_QPA_PLATFORM asks for it, else X through DISPLAY.
DisplayCheck CheckDisplay();

// What to do about a display that failed or is not set.
inline constexpr char kDisplayFix[] =
    "run it in the desktop session the browser runs in: DISPLAY (or WAYLAND_DISPLAY with "
    "QT_QPA_PLATFORM=wayland) must name a display that is there";

}  // namespace kolvane::cli
