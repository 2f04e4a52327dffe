#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane::tools {

using Bytes = std::vector<uint8_t>;

// Upper-case hex, bytes separated by one space.
std::string HexText(const Bytes& bytes);

// Reads hex in either case; spaces between digit pairs are allowed. Odd digit counts and other
// characters make it fail.
std::optional<Bytes> ParseHex(std::string_view text);

}  // namespace kolvane::tools
