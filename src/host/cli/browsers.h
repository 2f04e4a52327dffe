#pragma once
// The browsers Kolvane registers with, and where each keeps its files: the one table that
// register, unregister and doctor read (and the package, through register).
#include <span>
#include <string>
#include <vector>

namespace kolvane::cli {

// Which extension and which manifest form: the Chromium family's or Firefox's.
enum class Family { Chromium, Firefox };

struct Browser {
  const char* name;         // --browser NAME
  const char* description;  // as the cardholder knows it
  Family family;
  // The browser's own per-user folder: below $XDG_CONFIG_HOME (Chromium family) or $HOME
  // (Firefox). The per-user host manifests and the profiles are below it.
  const char* userFolder;
  // The system-wide host manifests' folder. Brave and Vivaldi publish none of their own: they
  // read Google Chrome's and Chromium's.
  const char* systemFolder;
  std::vector<const char*> commands;  // looked for on PATH
  std::vector<const char*> programs;  // known install paths
  const char* snap;                   // the Snap's name, or null
  const char* flatpak;                // the Flatpak application id, or null
};

std::span<const Browser> Browsers();

// "--browser NAME|all" (all when null); false for another name.
bool ParseBrowsers(const char* name, std::vector<const Browser*>& out);

// "chromium|chrome|...|all", for the usage texts.
std::string BrowserChoices();

}  // namespace kolvane::cli
