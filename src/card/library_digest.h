#pragma once
#include <cstdint>
#include <string>

namespace kolvane::card {

// SHA-1 of a file's content as 40 upper-case hex digits, read once in 8192-byte blocks.
struct LibraryDigest {
  bool ok = false;
  std::string hex;     // set when ok
  uint32_t error = 0;  // Win32 code of the failing step when not ok
};

LibraryDigest DigestLibraryFile(const std::string& path);

}  // namespace kolvane::card
