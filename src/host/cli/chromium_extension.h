#pragma once
// Which Chromium extension the host manifests let start the host: its id follows from the key
// the extension is signed with, so a package signed with a bank's own key names that key's id.
#include <string>

namespace kolvane::cli {

// The key given with --extension-key (a PEM file holding the RSA key, public or private); false
// with `why` when it holds none.
bool UseExtensionKeyFile(const std::string& path, std::string& why);

// The id of that key; else of the key in the manifest of the extension installed with this
// program (share/kolvane/extension beside its lib/kolvane); else the source tree's own id.
std::string KolvaneChromiumExtensionId();

}  // namespace kolvane::cli
