#pragma once
#include <string>
#include <string_view>

namespace kolvane::platform {

// UTF-8 <-> UTF-16 for texts that reach the component as UTF-8 (browser messages, command
// lines). Malformed input becomes U+FFFD rather than being dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace kolvane::platform
