/*
 * Trims text one character at a time, so that the second byte of a double-byte character is never
 * tested as white space.
 */
#include "platform/text_scan.h"

namespace kolvane::platform {

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t CharLength(std::string_view text, size_t pos, const CodePage* cp) {
  bool lead = cp != nullptr && cp->IsLeadByte(static_cast<unsigned char>(text[pos]));
  // A lead byte that ends the text counts as one byte, so stepping never passes the end.
  return lead && pos + 1 < text.size() ? 2 : 1;
}

std::string_view TrimWhiteSpace(std::string_view text, const CodePage* cp) {
  // These starting values mean that nothing visible was found; blank text leaves them so and
  // yields an empty view.
  size_t begin = text.size();
  size_t end = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLength(text, i, cp);
    if (n > 1 || !IsWhiteSpace(text[i])) {
      if (begin == text.size()) begin = i;
      end = i + n;
    }
    i += n;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace kolvane::platform
