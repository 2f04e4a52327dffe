#include "host/cli/browser_presence.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/cli/chromium_extension.h"
#include "host/cli/manifest_files.h"

namespace kolvane::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool IsProgram(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

std::vector<std::string> PathFolders() {
  const char* path = std::getenv("PATH");
  std::stringstream list(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::vector<std::string> folders;
  for (std::string folder; std::getline(list, folder, ':');)
    // A Snap's commands are Snap installations, found as such.
    if (!folder.empty() && folder[0] == '/' && folder.rfind("/snap/", 0) != 0)
      folders.push_back(folder);
  return folders;
}

std::string NativeProgram(const Browser& browser, const std::string& root) {
  for (const char* command : browser.commands)
    for (const std::string& folder : PathFolders())
      if (IsProgram(root + folder + "/" + command)) return root + folder + "/" + command;
  for (const char* program : browser.programs)
    if (IsProgram(root + program)) return root + program;
  return "";
}

// A profile's record, when it is there and of a sane size (a Preferences file is some kB).
json ReadRecord(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error || size > 64 * 1024 * 1024) return json();
  std::ifstream in(path, std::ios::binary);
  return json::parse(in, nullptr, false);
}

enum class InProfile { NoRecord, Absent, Disabled, Installed };

// Chromium keeps an extension's entry, its state (0: turned off, in older versions) and why it
// is turned off, in Preferences or, for a profile that protects them, Secure Preferences.
InProfile ChromiumProfile(const fs::path& profile) {
  InProfile found = InProfile::NoRecord;
  for (const char* name : {"Preferences", "Secure Preferences"}) {
    const json record = ReadRecord(profile / name);
    if (!record.is_object()) continue;
    found = std::max(found, InProfile::Absent);
    const json entry = record.value("/extensions/settings"_json_pointer, json::object())
                           .value(KolvaneChromiumExtensionId(), json());
    if (!entry.is_object()) continue;
    const json reasons = entry.value("disable_reasons", json());
    const bool off = entry.value("state", 1) == 0 || (reasons.is_array() && !reasons.empty()) ||
                     (reasons.is_number_integer() && reasons.get<int>() != 0);
    found = std::max(found, off ? InProfile::Disabled : InProfile::Installed);
  }
  return found;
}

// Firefox lists each add-on of a profile, and whether it is active, in extensions.json.
InProfile FirefoxProfile(const fs::path& profile) {
  const json record = ReadRecord(profile / "extensions.json");
  if (!record.is_object()) return InProfile::NoRecord;
  const json addons = record.value("addons", json::array());
  if (!addons.is_array()) return InProfile::Absent;
  for (const json& addon : addons)
    if (addon.is_object() && addon.value("id", "") == kFirefoxAddonId)
      return addon.value("active", false) ? InProfile::Installed : InProfile::Disabled;
  return InProfile::Absent;
}

}  // namespace

std::vector<Installation> FindInstallations(const Browser& browser, const std::string& root) {
  std::vector<Installation> found;
  if (std::string program = NativeProgram(browser, root); !program.empty())
    found.push_back({Installation::Kind::Native, program});
  if (browser.snap && IsProgram(root + "/snap/bin/" + browser.snap))
    found.push_back({Installation::Kind::Snap, root + "/snap/bin/" + browser.snap});
  if (browser.flatpak)
    for (const std::string& apps : {root + "/var/lib/flatpak/app", DataHome() + "/flatpak/app"})
      if (IsFolder(apps + "/" + browser.flatpak))
        found.push_back({Installation::Kind::Flatpak, apps + "/" + browser.flatpak});
  return found;
}

ExtensionPresence FindExtension(const Browser& browser) {
  const bool chromium = browser.family == Family::Chromium;
  const fs::path profiles = UserFolder(browser) + (chromium ? "" : "/firefox");
  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator it(profiles, error), end; !error && it != end; it.increment(error))
    if (it->is_directory(error)) folders.push_back(it->path());
  std::sort(folders.begin(), folders.end());
  std::vector<std::string> names[4];  // by InProfile
  for (const fs::path& folder : folders) {
    const InProfile in = chromium ? ChromiumProfile(folder) : FirefoxProfile(folder);
    names[static_cast<int>(in)].push_back(folder.filename().string());
  }
  auto joined = [](const std::vector<std::string>& list) {
    std::string text;
    for (const auto& name : list) text += (text.empty() ? "" : ", ") + name;
    return text;
  };
  using State = ExtensionPresence::State;
  for (auto [in, state] : {std::pair{InProfile::Installed, State::Installed},
                           std::pair{InProfile::Disabled, State::Disabled},
                           std::pair{InProfile::Absent, State::Absent}})
    if (!names[static_cast<int>(in)].empty()) return {state, joined(names[static_cast<int>(in)])};
  return {State::Unknown, profiles.string()};
}

}  // namespace kolvane::cli
