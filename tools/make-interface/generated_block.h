#pragma once
#include <optional>
#include <string>

namespace kolvane::tools {

// The marks around a generated block in a hand-written file, each on a line of its own; the
// block's lines take the indentation of the opening mark.
inline constexpr const char* kBlockOpen = "// <generated from src/com/kolvane.idl.in: do not edit>";
inline constexpr const char* kBlockClose = "// </generated>";

// `file` with the text between the marks replaced by `block`, indented as the opening mark is;
// nullopt when the file lacks the marks (or holds them twice, or out of order).
std::optional<std::string> ReplaceBlock(const std::string& file, const std::string& block);

}  // namespace kolvane::tools
