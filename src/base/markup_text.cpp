/*
 * Escapes in one pass, so the ampersand of an entity just written is not escaped again.
 */
#include "base/markup_text.h"

namespace kolvane::base {

std::string MarkupEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // An apostrophe passes unchanged, so attribute values need double quotes around them.
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace kolvane::base
