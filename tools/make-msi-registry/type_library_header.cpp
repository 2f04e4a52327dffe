#include "type_library_header.h"

#include <array>
#include <fstream>

namespace kolvane::tools {
namespace {

uint32_t Little32(const std::array<unsigned char, 32>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// LIBFLAG_FHASDISKIMAGE: the loader adds it to a library it read from a file, and that is what
// RegisterTypeLib writes.
constexpr uint32_t kHasDiskImage = 0x8;

}  // namespace

std::optional<TypeLibraryHeader> ReadTypeLibraryHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 32> bytes{};
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  if (Little32(bytes, 0) != 0x5446534D) return std::nullopt;  // "MSFT"
  const uint32_t version = Little32(bytes, 0x18);
  return TypeLibraryHeader{.lcid = Little32(bytes, 0x10),
                           .majorVersion = static_cast<uint16_t>(version & 0xFFFF),
                           .minorVersion = static_cast<uint16_t>(version >> 16),
                           .flags = (Little32(bytes, 0x1C) & 0xFFFF) | kHasDiskImage,
                           .sysKind = Little32(bytes, 0x14) & 0xF};
}

}  // namespace kolvane::tools
