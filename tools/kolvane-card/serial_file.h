#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace kolvane::tools {

// The card's transaction counter kept in a file, as a real card keeps it in its memory: the last
// serial number the card gave, 1 to 8 decimal digits and a line break.

// The last serial kept in `path`; 0 when there is no such file yet. Nothing, with `error`
// saying why, for a file that cannot be read or holds anything else.
std::optional<uint32_t> ReadSerialFile(const std::string& path, std::string& error);

// Keeps `last` in `path` whole or not at all (a new file renamed over the old one).
bool WriteSerialFile(const std::string& path, uint32_t last, std::string& error);

}  // namespace kolvane::tools
