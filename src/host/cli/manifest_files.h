#pragma once
// Where the browsers of Linux look for the native messaging host manifests: folders of files.
#include <string>
#include <vector>

#include "host/cli/native_host_manifest.h"

namespace kolvane::cli {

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

}  // namespace kolvane::cli
