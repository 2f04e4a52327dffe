#include "transaction/gentac.h"

#include <algorithm>
#include <cstring>

#include "platform/text_scan.h"

namespace kolvane::transaction {
namespace {

// Walks the fields of a GenTAC text. Each non-empty index must be the current field number and
// is then passed to `index(field)`; each non-empty value goes to `value(bytes)`, which
// returns false to reject it. True when the text is well formed and held at least one value.
template <typename Index, typename Value>
bool WalkFields(std::string_view text, const platform::CodePage& cp, Index&& index, Value&& value) {
  unsigned field = 1;
  bool ok = true;
  bool anyValue = false;
  platform::ForEachSegment(text, [&](std::string_view segment, char separator) {
    if (ok && !segment.empty()) {
      if (separator == ':') {
        ok = platform::TrimWhiteSpace(segment, &cp) == std::to_string(field);
        if (ok) index(field);
        return;
      }
      anyValue = true;
      ok = value(segment);
    }
    if (separator == ';') ++field;
  });
  return ok && anyValue;
}

}  // namespace

bool BuildTacInput(std::string_view text, uint8_t* buffer, uint32_t& length, bool trim,
                   const platform::CodePage& cp) {
  if (text.empty() || buffer == nullptr || length == 0) return false;
  const size_t limit = length;
  size_t written = 0;
  bool ok = WalkFields(
      text, cp, [](unsigned) {},
      [&](std::string_view segment) {
        std::string_view bytes = trim ? platform::TrimWhiteSpace(segment, &cp) : segment;
        if (bytes.empty() || bytes.size() > limit - written) return false;
        std::memcpy(buffer + written, bytes.data(), bytes.size());
        written += bytes.size();
        return true;
      });
  if (!ok) return false;
  length = static_cast<uint32_t>(written);
  return true;
}

bool LoadTacFields(TacFieldMap& map, std::string_view text, const platform::CodePage& cp) {
  if (text.empty()) return false;
  // Values without an index of their own land under the most recent key.
  std::string key;
  return WalkFields(
      text, cp, [&](unsigned field) { key = "TAC" + std::to_string(field); },
      [&](std::string_view segment) {
        std::string_view value = platform::TrimWhiteSpace(segment, &cp);
        if (value.empty()) return false;
        map[key] = std::string(value);
        return true;
      });
}

}  // namespace kolvane::transaction
