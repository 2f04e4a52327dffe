#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kolvane::platform {

// True when `origin` has the scheme, host and port of one of `allowed` (scheme and host compared
// without regard to case, a missing port read as the scheme's default).
bool OriginAllowed(const std::string& origin, const std::vector<std::string>& allowed);

// The origin "scheme://host[:port]" of an absolute URL: what precedes its path, query or
// fragment. None when the URL has no authority, or one that is no origin (user info included).
std::optional<std::string> OriginOfUrl(const std::string& url);

}  // namespace kolvane::platform
