/*
 * Keeps one decimal counter in a small text file between runs. Reading is strict: only a missing
 * file counts as zero, and an empty or malformed one is an error, so that damage does not restart
 * the count. Writing goes to a second file that then takes the place of the first.
 */
#include "serial_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kolvane::tools {
namespace {

constexpr size_t kMaxDigits = 8;

}  // namespace

std::optional<uint32_t> ReadSerialFile(const std::string& path, std::string& error) {
  std::error_code ignored;  // any other failure shows when the file is read
  // symlink_status does not follow links, so a link to a missing target is not taken for a missing
  // file; opening it fails below instead.
  if (std::filesystem::symlink_status(path, ignored).type() ==
      std::filesystem::file_type::not_found)
    return 0u;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot read";
    return std::nullopt;
  }
  // One more than a whole line may hold, so that a longer file is seen as too long.
  char text[kMaxDigits + 2] = {};
  file.read(text, sizeof text);
  const size_t length = static_cast<size_t>(file.gcount());
  size_t digits = 0;
  while (digits < length && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // A line of "00000012" gives 8 digits and length 9. Ending in "\r\n" leaves two characters after
  // the digits and is refused.
  const bool lineEnds = length == digits + 1 && text[digits] == '\n';
  if (digits == 0 || digits > kMaxDigits || !(lineEnds || length == digits)) {
    error = path + ": not a serial number (1 to 8 digits and a line break)";
    return std::nullopt;
  }
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  return value;
}

bool WriteSerialFile(const std::string& path, uint32_t last, std::string& error) {
  const std::string fresh = path + ".new";
  {
    std::ofstream file(fresh, std::ios::binary | std::ios::trunc);
    char text[16];
    std::snprintf(text, sizeof text, "%08u\n", static_cast<unsigned>(last % 100000000u));
    file << text;
    if (!file.flush()) {
      error = fresh + ": cannot write";
      return false;
    }
  }
  // The stream is closed by now, and both names share a directory, so the rename stays within one
  // file system.
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace kolvane::tools
