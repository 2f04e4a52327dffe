#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace kolvane::transaction {

// The TAC input buffer the operations own. What of it the card's TAC command carries is the
// card layer's limit.
inline constexpr uint32_t kTacInputCapacity = 255;

// Field values of a GenTAC text under "TAC<field number>" (the empty key for values given
// before any index).
using TacFieldMap = std::map<std::string, std::string>;

// Concatenates the field values into `buffer`. `length` is the capacity on entry and the bytes
// written on success; false (length unchanged) for a malformed text or an input that would pass
// the capacity.
bool BuildTacInput(std::string_view text, uint8_t* buffer, uint32_t& length, bool trim,
                   const platform::CodePage& cp);

// Sets the map's entries from the text, values trimmed; false for a malformed text.
bool LoadTacFields(TacFieldMap& map, std::string_view text, const platform::CodePage& cp);

}  // namespace kolvane::transaction
