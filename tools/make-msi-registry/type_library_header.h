#pragma once
// The head of a type library file (the "MSFT" format widl writes): what the system's
// RegisterTypeLib writes into the registry besides the library's identifier and names.
#include <cstdint>
#include <optional>
#include <string>

namespace kolvane::tools {

struct TypeLibraryHeader {
  uint32_t lcid = 0;  // the library's own locale (the header's second one)
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
  uint32_t flags = 0;    // LIBFLAGS, as registered
  uint32_t sysKind = 0;  // SYS_WIN16, SYS_WIN32, SYS_MAC, SYS_WIN64
};

// The header of the file at `path`; nothing when it is no MSFT type library.
std::optional<TypeLibraryHeader> ReadTypeLibraryHeader(const std::string& path);

}  // namespace kolvane::tools
