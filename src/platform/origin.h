#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane::platform {

// A page origin as it is compared: scheme and host in lower case, the port as a number without
// leading zeros, or the scheme's default when the text has none (empty when there is none).
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

// Parses "scheme://host[:port]" (a host may be a bracketed IPv6 address); nothing for any other
// text, such as one with a path, a query, user info or white space.
std::optional<Origin> ParseOrigin(std::string_view text);

inline bool IsOrigin(std::string_view text) { return ParseOrigin(text).has_value(); }

// True when `origin` has the scheme, host and port of one of `allowed`.
bool OriginAllowed(std::string_view origin, const std::vector<std::string>& allowed);

}  // namespace kolvane::platform
