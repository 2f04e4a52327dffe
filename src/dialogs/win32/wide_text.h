#pragma once
#include <string>
#include <string_view>

namespace kolvane::dialogs::win32 {

// The dialogs' UTF-8 texts as the system's wide texts, and back; bytes that are no UTF-8 become
// U+FFFD.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace kolvane::dialogs::win32
