/*
 * Turns the text of a reader list into names and ports, cutting at semicolons and passing what
 * follows the equals sign to a strict port parser. A pair that fails is skipped, and the rest are
 * still read.
 */
#include "reader_list.h"

#include <algorithm>
#include <charconv>

namespace kolvane::stand_in {
namespace {

// from_chars accepts a leading number, so the end check is what refuses "80x". 65536 is refused
// before the cast could make it 0.
bool ParsePort(const std::string& text, uint16_t& port) {
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0 ||
      value > 65535) {
    return false;
  }
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

std::vector<ReaderPort> ParseReaderList(const std::string& text) {
  std::vector<ReaderPort> readers;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(start, end - start);
    start = end + 1;
    // The port follows the last "=", so a name may hold one.
    size_t equals = pair.rfind('=');
    if (equals == std::string::npos || equals == 0) continue;
    ReaderPort reader{pair.substr(0, equals), 0};
    if (!ParsePort(pair.substr(equals + 1), reader.port)) continue;
    bool listed = std::any_of(readers.begin(), readers.end(),
                              [&](const ReaderPort& r) { return r.name == reader.name; });
    if (!listed) readers.push_back(std::move(reader));
  }
  return readers;
}

}  // namespace kolvane::stand_in
