#pragma once
// Where and how the browsers find kolvane-host: the native messaging host manifests.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/cli/browsers.h"

namespace kolvane::cli {

inline constexpr char kNativeHostName[] = "kolvane.vorn";
// Fixed by the public key in the source tree's manifest.json (KolvaneChromiumExtensionId says
// which id a manifest names).
inline constexpr char kChromiumExtensionId[] = "ncjdnoddflldaaeohgflbgnlgmpgdmke";
inline constexpr char kFirefoxAddonId[] = "vorn@kolvane.example";

struct ManifestPlace {
  Family family;
  std::string browsers;  // the names of the browsers that read it: "chrome, brave"
  std::string folder;
  static std::string FileName() { return std::string(kNativeHostName) + ".json"; }
  std::string path() const { return folder + "/" + FileName(); }
};

std::string HomeFolder();
// $XDG_DATA_HOME, by default ~/.local/share.
std::string DataHome();
// The browser's own per-user folder (its profiles are there).
std::string UserFolder(const Browser& browser);

// The folders of the browsers' manifests, per user or system-wide, under `root` (empty: the
// real file system), each once however many of the browsers read it.
std::vector<ManifestPlace> PlacesFor(const std::vector<const Browser*>& browsers, bool system,
                                     const std::string& root = "");

// "--root DIR": an absolute folder standing for "/" (trailing slashes dropped); false for
// another text.
bool ParseRoot(std::string& root);

// The manifest that lets `browser`'s extension start `hostPath`.
nlohmann::ordered_json ManifestFor(Family family, const std::string& hostPath);
std::string ManifestText(Family family, const std::string& hostPath);

// kolvane-host beside the running kolvane.
std::string DefaultHostPath();

}  // namespace kolvane::cli
