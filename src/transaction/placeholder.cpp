/*
 * Finds and replaces a literal token in 8-bit text without matching inside a double-byte
 * character; the other two functions both search through FindPlaceholder.
 */
#include "transaction/placeholder.h"

#include "platform/text_scan.h"

namespace kolvane::transaction {

size_t FindPlaceholder(std::string_view text, std::string_view placeholder, size_t from,
                       const platform::CodePage& cp) {
  if (placeholder.empty()) return std::string_view::npos;
  // `from` must itself be a character boundary, because a trail byte can equal an ASCII letter.
  for (size_t i = from; i < text.size(); i += platform::CharLength(text, i, &cp))
    if (text.substr(i).starts_with(placeholder)) return i;
  return std::string_view::npos;
}

bool ContainsPlaceholder(std::string_view text, std::string_view placeholder,
                         const platform::CodePage& cp) {
  return FindPlaceholder(text, placeholder, 0, cp) != std::string_view::npos;
}

size_t ReplacePlaceholder(std::string& text, std::string_view placeholder,
                          std::string_view replacement, const platform::CodePage& cp) {
  size_t count = 0;
  // Resuming past the inserted text also ends the loop when the replacement contains the
  // placeholder.
  for (size_t at = FindPlaceholder(text, placeholder, 0, cp); at != std::string::npos;
       at = FindPlaceholder(text, placeholder, at + replacement.size(), cp)) {
    text.replace(at, placeholder.size(), replacement);
    ++count;
  }
  return count;
}

}  // namespace kolvane::transaction
