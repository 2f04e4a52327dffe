/*
 * Matches a page's origin against a list by bringing both sides to one normal form. Parse gives
 * nothing for text that platform::IsOrigin rejects: such a page is refused, such a list entry
 * skipped. An empty list therefore allows no page.
 */
#include "host/origin.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/settings.h"

namespace kolvane::host {
namespace {

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<Origin> Parse(const std::string& text) {
  if (!platform::IsOrigin(text)) return std::nullopt;
  auto sep = text.find("://");
  Origin o;
  o.scheme = Lower(text.substr(0, sep));
  std::string rest = text.substr(sep + 3);
  // A bracketed IPv6 host has colons of its own, so the port starts after "]:": [::1]:8080 gives
  // host [::1] and port 8080.
  size_t colon = rest[0] == '[' ? rest.find("]:") : rest.find(':');
  if (colon != std::string::npos) {
    size_t hostEnd = rest[0] == '[' ? colon + 1 : colon;
    o.host = Lower(rest.substr(0, hostEnd));
    o.port = rest.substr(hostEnd + 1);
    // Ports compare as text, so 0443 must become 443; the min keeps the last digit, turning 000
    // into 0.
    o.port.erase(0, std::min(o.port.find_first_not_of('0'), o.port.size() - 1));
  } else {
    o.host = Lower(rest);
  }
  if (o.port.empty()) {
    if (o.scheme == "https")
      o.port = "443";
    else if (o.scheme == "http")
      o.port = "80";
  }
  return o;
}

}  // namespace

bool OriginAllowed(const std::string& origin, const std::vector<std::string>& allowed) {
  auto page = Parse(origin);
  if (!page) return false;
  return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) {
    auto candidate = Parse(a);
    return candidate && *candidate == *page;
  });
}

}  // namespace kolvane::host
