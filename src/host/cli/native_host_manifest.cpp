#include "host/cli/native_host_manifest.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/cli/chromium_extension.h"
#include "platform/dynamic_library.h"

namespace kolvane::cli {
namespace {

std::string Home() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string ConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
  return Home() + "/.config";
}

}  // namespace

const char* BrowserName(Browser browser) {
  return browser == Browser::Chromium ? "chromium" : "firefox";
}

ManifestPlace PlaceFor(Browser browser, bool system, const std::string& root) {
  std::string folder;
  if (browser == Browser::Chromium)
    folder = system ? "/etc/chromium/native-messaging-hosts"
                    : ConfigHome() + "/chromium/NativeMessagingHosts";
  else
    folder = system ? "/usr/lib/mozilla/native-messaging-hosts"
                    : Home() + "/.mozilla/native-messaging-hosts";
  return ManifestPlace{browser, root + folder};
}

bool ParseRoot(std::string& root) {
  if (root.empty() || root[0] != '/') return false;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return true;
}

nlohmann::ordered_json ManifestFor(Browser browser, const std::string& hostPath) {
  // Keys in a fixed order so that registering twice writes the same bytes.
  nlohmann::ordered_json m;
  m["name"] = kNativeHostName;
  m["description"] = "Kolvane chip-card component";
  m["path"] = hostPath;
  m["type"] = "stdio";
  if (browser == Browser::Chromium)
    m["allowed_origins"] = {"chrome-extension://" + KolvaneChromiumExtensionId() + "/"};
  else
    m["allowed_extensions"] = {kFirefoxAddonId};
  return m;
}

std::string ManifestText(Browser browser, const std::string& hostPath) {
  return ManifestFor(browser, hostPath).dump(2) + "\n";
}

std::string DefaultHostPath() { return platform::ExecutableDirectory() + "/kolvane-host"; }

bool ParseBrowsers(const char* name, std::vector<Browser>& out) {
  out.clear();
  if (!name || std::strcmp(name, "all") == 0) {
    out = {Browser::Chromium, Browser::Firefox};
  } else if (std::strcmp(name, "chromium") == 0) {
    out = {Browser::Chromium};
  } else if (std::strcmp(name, "firefox") == 0) {
    out = {Browser::Firefox};
  } else {
    return false;
  }
  return true;
}

}  // namespace kolvane::cli
