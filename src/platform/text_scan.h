#pragma once
#include <cstddef>
#include <string_view>

#include "platform/code_page.h"

namespace kolvane::platform {

// Space, tab, line feed, vertical tab, form feed, carriage return.
bool IsWhiteSpace(char c);

// The byte length of the character at `pos`: 2 for a lead byte with a byte after it, else 1.
// Without a code page every byte is a character.
size_t CharLength(std::string_view text, size_t pos, const CodePage* cp);

// `text` without white space at either end, stepping over double-byte characters.
std::string_view TrimWhiteSpace(std::string_view text, const CodePage* cp);

// Calls `visit(segment, separator)` for each run of bytes ended by ":" or ";"; whatever follows
// the last separator is not visited.
template <typename Visit>
void ForEachSegment(std::string_view text, Visit&& visit) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ':' && text[i] != ';') continue;
    visit(text.substr(start, i - start), text[i]);
    start = i + 1;
  }
}

}  // namespace kolvane::platform
