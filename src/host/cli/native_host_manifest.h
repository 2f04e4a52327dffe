#pragma once
// Where and how the browsers find kolvane-host: the native messaging host manifests.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kolvane::cli {

inline constexpr char kNativeHostName[] = "kolvane.vorn";
// Fixed by the public key in the source tree's manifest.json (KolvaneChromiumExtensionId says
// which id a manifest names).
inline constexpr char kChromiumExtensionId[] = "ncjdnoddflldaaeohgflbgnlgmpgdmke";
inline constexpr char kFirefoxAddonId[] = "vorn@kolvane.example";

enum class Browser { Chromium, Firefox };

struct ManifestPlace {
  Browser browser;
  std::string folder;
  static std::string FileName() { return std::string(kNativeHostName) + ".json"; }
  std::string path() const { return folder + "/" + FileName(); }
};

const char* BrowserName(Browser browser);

// The folder of each browser's manifest, per user ($XDG_CONFIG_HOME, $HOME) or system-wide,
// under `root` (empty: the real file system).
ManifestPlace PlaceFor(Browser browser, bool system, const std::string& root = "");

// "--root DIR": an absolute folder standing for "/" (trailing slashes dropped); false for
// another text.
bool ParseRoot(std::string& root);

// The manifest that lets `browser`'s extension start `hostPath`.
nlohmann::ordered_json ManifestFor(Browser browser, const std::string& hostPath);
std::string ManifestText(Browser browser, const std::string& hostPath);

// kolvane-host beside the running kolvane.
std::string DefaultHostPath();

// "--browser chromium|firefox|all" (all when absent); false for another name.
bool ParseBrowsers(const char* name, std::vector<Browser>& out);

}  // namespace kolvane::cli
