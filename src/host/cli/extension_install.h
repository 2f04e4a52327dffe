#pragma once
// Whether the browsers install the Kolvane extension from the package's files: the packed
// extension with Chromium's external extension file, and the signed add-on with the Firefox
// policy that installs it.
#include <string>
#include <vector>

namespace kolvane::cli {

struct ExtensionInstall {
  std::string browser;
  bool installed = false;
  std::string detail;  // what was found, or what is missing
  std::string fix;     // when not installed: the cardholder's options
};

// Looked for below `root` (empty: the real file system).
std::vector<ExtensionInstall> PackagedExtensions(const std::string& root);

}  // namespace kolvane::cli
