#pragma once
// Whether a browser of the table is installed, and how, and whether the Kolvane extension is in
// its profiles: as far as the browser's own files tell.
#include <string>
#include <vector>

#include "host/cli/browsers.h"

namespace kolvane::cli {

struct Installation {
  // Snap and Flatpak run the browser in a sandbox, which decides whether it can start a host.
  enum class Kind { Native, Snap, Flatpak };
  Kind kind;
  std::string path;  // the program, the Snap's command or the Flatpak application's folder
};

// The browser's installations below `root`: the first of its commands found on PATH or of its
// known programs, its Snap, and its Flatpak system-wide and the user's.
std::vector<Installation> FindInstallations(const Browser& browser, const std::string& root);

struct ExtensionPresence {
  enum class State { Installed, Disabled, Absent, Unknown };
  State state = State::Unknown;
  // Installed, Disabled, Absent: the profiles it is (or is not) in; Unknown: the folder that
  // holds no profile.
  std::string where;
};

// The Kolvane extension in the user's profiles of `browser`, read from the profiles' own
// records: the Chromium family's Preferences and Secure Preferences, Firefox's extensions.json.
ExtensionPresence FindExtension(const Browser& browser);

}  // namespace kolvane::cli
