/*
 * Reduces origin texts to a canonical scheme, host and port, so that different spellings of one
 * origin compare equal. ParseOrigin splits, checks and normalises. OriginAllowed runs both sides
 * through it before comparing, and OriginOfUrl uses it to judge the front part it cuts from a URL.
 */
#include "platform/origin.h"

#include <algorithm>
#include <cctype>

namespace kolvane::platform {
namespace {

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// No path, query, fragment, user info or white space: an origin is scheme, host and port only.
bool IsHostChar(char c) {
  return c != '/' && c != '?' && c != '#' && c != '@' &&
         !std::isspace(static_cast<unsigned char>(c));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<Origin> ParseOrigin(std::string_view text) {
  const size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  const std::string_view scheme = text.substr(0, sep);
  if (!std::all_of(scheme.begin(), scheme.end(), IsSchemeChar)) return std::nullopt;
  const std::string_view rest = text.substr(sep + 3);
  if (rest.empty()) return std::nullopt;

  std::string_view host = rest;
  std::string_view port;
  bool hasPort = false;
  // The colons inside brackets belong to the address, so the port is looked for only after the
  // closing one: "[::1]:8080" gives host "[::1]" and port "8080".
  if (rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, close + 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return std::nullopt;
      port = rest.substr(close + 2);
      hasPort = true;
    }
  } else if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    hasPort = true;
  }
  if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostChar)) return std::nullopt;
  if (hasPort) {
    if (port.empty() || port.size() > 5) return std::nullopt;
    if (!std::all_of(port.begin(), port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return std::nullopt;
    // At most five digits get here, so stoi cannot overflow; 99999 is still refused.
    if (std::stoi(std::string(port)) > 65535) return std::nullopt;
  }

  Origin origin{Lower(scheme), Lower(host), std::string(port)};
  // Keeps the last digit: "0080" becomes "80" and "000" becomes "0". For an empty port size() - 1
  // wraps to the largest value, and erasing from an empty string does nothing.
  origin.port.erase(0, std::min(origin.port.find_first_not_of('0'), origin.port.size() - 1));
  if (origin.port.empty()) {
    if (origin.scheme == "https")
      origin.port = "443";
    else if (origin.scheme == "http")
      origin.port = "80";
  }
  return origin;
}

std::optional<std::string> OriginOfUrl(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  // The search starts after "://", so its slashes do not end the origin; with no delimiter the
  // whole text is taken.
  const std::string_view origin = url.substr(0, url.find_first_of("/?#", sep + 3));
  if (!IsOrigin(origin)) return std::nullopt;
  return std::string(origin);
}

bool OriginAllowed(std::string_view origin, const std::vector<std::string>& allowed) {
  const auto page = ParseOrigin(origin);
  if (!page) return false;
  // An entry that does not parse matches nothing, and an empty list allows nothing.
  return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& text) {
    const auto candidate = ParseOrigin(text);
    return candidate && *candidate == *page;
  });
}

}  // namespace kolvane::platform
