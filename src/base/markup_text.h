#pragma once
#include <string>
#include <string_view>

namespace kolvane::base {

// `text` as markup's character data or attribute value: &, <, > and " written as entities.
std::string MarkupEscaped(std::string_view text);

}  // namespace kolvane::base
