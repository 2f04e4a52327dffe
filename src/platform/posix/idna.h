#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kolvane::platform {

// The ASCII form of a host name, as browsers put it in an origin: UTS #46 processing,
// non-transitional, with the bidi and joiner checks ("bücher.example" is
// "xn--bcher-kva.example"). A name that is ASCII already comes back in lower case without
// loading ICU, so that a host with ASCII origins never loads it. Nothing, with why in `why`,
// for a name that has no ASCII form or when ICU cannot be loaded.
std::optional<std::string> HostToAscii(std::string_view host, std::string& why);

}  // namespace kolvane::platform
