/*
 * Picks the display kind and Qt platform list from the environment, then tells from the platform
 * name Qt reports whether that display opened or the minimal fallback did.
 */
#include "dialogs/display_platform.h"

#include <cstdlib>
#include <string_view>

namespace kolvane::dialogs {
namespace {

bool Set(const char* value) { return value && *value; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a shorter text merely compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

DisplayPlatform ChooseDisplayPlatform() {
  const char* asked = std::getenv("QT_QPA_PLATFORM");
  if (Set(asked)) {
    if (StartsWith(asked, "xcb")) return {DisplayKind::X, std::string(asked) + ";minimal"};
    // The whole value is kept: "wayland-egl" gives "wayland-egl;minimal".
    if (StartsWith(asked, "wayland"))
      return {DisplayKind::Wayland, std::string(asked) + ";minimal"};
    return {DisplayKind::Other, ""};
  }
  if (Set(std::getenv("WAYLAND_DISPLAY"))) return {DisplayKind::Wayland, "wayland;minimal"};
  return {DisplayKind::X, "xcb;minimal"};
}

bool IsPlatformOf(DisplayKind kind, const std::string& name) {
  switch (kind) {
    case DisplayKind::X:
      return name == "xcb";
    case DisplayKind::Wayland:
      return StartsWith(name, "wayland");
    case DisplayKind::Other:
      // No fallback was added for this kind, so any name passes.
      return true;
  }
  return false;
}

}  // namespace kolvane::dialogs
