#pragma once
// What the browsers read to start kolvane-host: the native messaging host manifest.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "host/cli/browsers.h"

namespace kolvane::cli {

inline constexpr char kNativeHostName[] = "kolvane.vorn";
// Fixed by the public key in the source tree's manifest.json (KolvaneChromiumExtensionId says
// which id a manifest names).
inline constexpr char kChromiumExtensionId[] = "ncjdnoddflldaaeohgflbgnlgmpgdmke";
inline constexpr char kFirefoxAddonId[] = "vorn@kolvane.example";

// The manifest that lets `browser`'s extension start `hostPath`.
nlohmann::ordered_json ManifestFor(Family family, const std::string& hostPath);
std::string ManifestText(Family family, const std::string& hostPath);

// Why the manifest `text` does not let Kolvane's extension, and no other, start a host; empty
// when it does. `hostProblem` says what is wrong with the host path it names (empty: nothing).
std::string ManifestProblem(Family family, const std::string& text,
                            const std::function<std::string(const std::string&)>& hostProblem);

// kolvane-host beside the running kolvane.
std::string DefaultHostPath();

}  // namespace kolvane::cli
