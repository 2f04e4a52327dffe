#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace kolvane::transaction {

// The GenTAC text's placeholders: the processing code, and the account the cardholder confirms.
inline constexpr std::string_view kPCode = "PCode";
inline constexpr std::string_view kOutAcno = "OutAcno";

// The first occurrence of `placeholder` at a character boundary at or after `from`, stepping
// over double-byte characters; npos when there is none (or the placeholder is empty).
size_t FindPlaceholder(std::string_view text, std::string_view placeholder, size_t from,
                       const platform::CodePage& cp);

bool ContainsPlaceholder(std::string_view text, std::string_view placeholder,
                         const platform::CodePage& cp);

// Replaces every occurrence left to right, resuming after the inserted text; returns the count.
size_t ReplacePlaceholder(std::string& text, std::string_view placeholder,
                          std::string_view replacement, const platform::CodePage& cp);

}  // namespace kolvane::transaction
