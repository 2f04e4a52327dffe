#pragma once
// Which display the dialogs open on, decided from the environment in one place, so that the
// dialog module and the checks that speak for it (`kolvane doctor`, `kolvane call`) agree.
#include <string>

namespace kolvane::dialogs {

enum class DisplayKind { X, Wayland, Other };

struct DisplayPlatform {
  DisplayKind kind = DisplayKind::X;
  // For Qt's -platform, with the minimal plugin as the fallback that keeps Qt from aborting
  // when the display cannot be opened; empty when the environment's QT_QPA_PLATFORM stands.
  std::string argument;
};

// QT_QPA_PLATFORM when it names a platform; else Wayland when WAYLAND_DISPLAY is set (a Wayland
// desktop, with or without Xwayland's DISPLAY), else X.
DisplayPlatform ChooseDisplayPlatform();

// Whether Qt's platform `name` (QGuiApplication::platformName()) is the display `kind` wanted.
bool IsPlatformOf(DisplayKind kind, const std::string& name);

}  // namespace kolvane::dialogs
