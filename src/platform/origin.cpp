#include "platform/origin.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/settings.h"

namespace kolvane::platform {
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
  if (!IsOrigin(text)) return std::nullopt;
  auto sep = text.find("://");
  Origin o;
  o.scheme = Lower(text.substr(0, sep));
  std::string rest = text.substr(sep + 3);
  size_t colon = rest[0] == '[' ? rest.find("]:") : rest.find(':');
  if (colon != std::string::npos) {
    size_t hostEnd = rest[0] == '[' ? colon + 1 : colon;
    o.host = Lower(rest.substr(0, hostEnd));
    o.port = rest.substr(hostEnd + 1);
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

bool IsOrigin(const std::string& text) {
  auto sep = text.find("://");
  if (sep == std::string::npos || sep == 0) return false;
  for (size_t i = 0; i < sep; ++i) {
    char c = text[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
      return false;
  }
  std::string rest = text.substr(sep + 3);
  if (rest.empty()) return false;
  std::string host = rest;
  std::string port;
  size_t hostEnd = rest[0] == '[' ? rest.find(']') : rest.find(':');
  if (rest[0] == '[') {
    if (hostEnd == std::string::npos) return false;
    host = rest.substr(0, hostEnd + 1);
    if (hostEnd + 1 < rest.size()) {
      if (rest[hostEnd + 1] != ':') return false;
      port = rest.substr(hostEnd + 2);
      if (port.empty()) return false;
    }
  } else if (hostEnd != std::string::npos) {
    host = rest.substr(0, hostEnd);
    port = rest.substr(hostEnd + 1);
    if (port.empty()) return false;
  }
  if (!port.empty()) {
    if (port.size() > 5) return false;
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (std::stoi(port) > 65535) return false;
  }
  if (host.empty()) return false;
  for (char c : host) {
    // No path, query, user info or white space: an origin is scheme, host and port only.
    if (c == '/' || c == '?' || c == '#' || c == '@' || std::isspace(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

std::optional<std::string> OriginOfUrl(const std::string& url) {
  auto sep = url.find("://");
  if (sep == std::string::npos) return std::nullopt;
  std::string origin = url.substr(0, url.find_first_of("/?#", sep + 3));
  if (!IsOrigin(origin)) return std::nullopt;
  return origin;
}

bool OriginAllowed(const std::string& origin, const std::vector<std::string>& allowed) {
  auto page = Parse(origin);
  if (!page) return false;
  return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) {
    auto candidate = Parse(a);
    return candidate && *candidate == *page;
  });
}

}  // namespace kolvane::platform
