#pragma once
#include <string>
#include <vector>

namespace kolvane::host {

// True when `origin` has the scheme, host and port of one of `allowed` (scheme and host compared
// without regard to case, a missing port read as the scheme's default).
bool OriginAllowed(const std::string& origin, const std::vector<std::string>& allowed);

}  // namespace kolvane::host
