/*
 * Works out the folders in which browsers look for host manifests, from each browser's family, the
 * user's environment and an optional root. PlacesFor merges browsers that share a folder, so
 * callers can write or check each file once. The paths are built as text; nothing here creates a
 * folder.
 */
#include "host/cli/manifest_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dynamic_library.h"

namespace kolvane::cli {
namespace {

// A relative value is ignored, as the XDG specification asks: XDG_CONFIG_HOME=conf still gives the
// fallback below the home folder.
std::string XdgFolder(const char* variable, const char* fallback) {
  if (const char* xdg = std::getenv(variable); xdg && *xdg == '/') return xdg;
  return HomeFolder() + fallback;
}

// Firefox looks in the system's own library folder: /usr/lib64 where the C library is there
// (as on Fedora), while Debian's /usr/lib64 holds only the loader.
bool LibraryFolderIsLib64(const std::string& root) {
  // lstat, not stat: a link counts as present by itself, so its target is not followed out of
  // `root` into the running system.
  struct stat st {};
  return lstat((root + "/usr/lib64/libc.so.6").c_str(), &st) == 0;
}

std::vector<std::string> Folders(const Browser& browser, bool system, const std::string& root) {
  const bool chromium = browser.family == Family::Chromium;
  if (!system)
    return {root + UserFolder(browser) +
            (chromium ? "/NativeMessagingHosts" : "/native-messaging-hosts")};
  std::vector<std::string> folders = {root + browser.systemFolder};
  if (!chromium && LibraryFolderIsLib64(root)) {
    std::string lib64 = browser.systemFolder;
    // Swaps the first 8 characters, so a Firefox systemFolder must begin with /usr/lib: /usr/lib/x
    // becomes /usr/lib64/x. The original folder stays in the list as well.
    lib64.replace(0, std::strlen("/usr/lib"), "/usr/lib64");
    folders.push_back(root + lib64);
  }
  return folders;
}

}  // namespace

// An empty HOME counts as unset; then the user database is asked, and "/" is the last resort.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string DataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string UserFolder(const Browser& browser) {
  const std::string base =
      browser.family == Family::Chromium ? XdgFolder("XDG_CONFIG_HOME", "/.config") : HomeFolder();
  return base + "/" + browser.userFolder;
}

std::vector<ManifestPlace> PlacesFor(const std::vector<const Browser*>& browsers, bool system,
                                     const std::string& root) {
  std::vector<ManifestPlace> places;
  for (const Browser* browser : browsers) {
    for (const std::string& folder : Folders(*browser, system, root)) {
      // A linear search keeps the places in the order of the browsers given, and the first browser
      // to name a folder sets its family.
      auto same = std::find_if(places.begin(), places.end(),
                               [&](const ManifestPlace& p) { return p.folder == folder; });
      if (same == places.end())
        places.push_back({browser->family, browser->name, folder});
      else
        same->browsers += std::string(", ") + browser->name;
    }
  }
  return places;
}

// Changes the text in place: "/mnt/img//" becomes "/mnt/img", while "/" keeps its one slash.
bool ParseRoot(std::string& root) {
  if (root.empty() || root[0] != '/') return false;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return true;
}

std::string DefaultHostPath() { return platform::ExecutableDirectory() + "/kolvane-host"; }

}  // namespace kolvane::cli
