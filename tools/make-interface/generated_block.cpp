/*
 * Swaps the text between two marker lines and keeps the markers and all the text around them, so
 * running it again with the same block changes nothing.
 */
#include "generated_block.h"

namespace kolvane::tools {

std::optional<std::string> ReplaceBlock(const std::string& file, const std::string& block) {
  const std::string open = kBlockOpen;
  const std::string close = kBlockClose;
  size_t openAt = file.find(open);
  if (openAt == std::string::npos || file.find(open, openAt + 1) != std::string::npos)
    return std::nullopt;
  size_t lineStart = file.rfind('\n', openAt);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  const std::string indent = file.substr(lineStart, openAt - lineStart);
  if (indent.find_first_not_of(' ') != std::string::npos) return std::nullopt;
  size_t bodyAt = file.find('\n', openAt);
  // Searching with the indentation in front makes closeAt the start of the closing line, so that
  // line is kept whole.
  size_t closeAt = file.find(indent + close, bodyAt);
  if (bodyAt == std::string::npos || closeAt == std::string::npos ||
      file.find(close, closeAt + indent.size() + 1) != std::string::npos)
    return std::nullopt;
  std::string indented;
  // With a two-space indent, "a\n\nb" becomes "  a\n\n  b\n": empty lines stay empty, and the last
  // line gets its break.
  for (size_t at = 0; at < block.size();) {
    size_t end = block.find('\n', at);
    if (end == std::string::npos) end = block.size();
    if (end > at) indented += indent + block.substr(at, end - at);
    indented += "\n";
    at = end + 1;
  }
  return file.substr(0, bodyAt + 1) + indented + file.substr(closeAt);
}

}  // namespace kolvane::tools
