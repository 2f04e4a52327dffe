// Windows: the manifests name the extension of the source tree's key; a bank that signs its own
// has the installer write its manifests.
#include "host/cli/chromium_extension.h"
#include "host/cli/native_host_manifest.h"

namespace kolvane::cli {

std::string KolvaneChromiumExtensionId() { return kChromiumExtensionId; }

}  // namespace kolvane::cli
