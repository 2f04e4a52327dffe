#pragma once
#include <string>

#include "com/com_windows.h"
#include "component/vorn.h"

namespace kolvane::com {

// A BSTR argument as the component takes it: a null BSTR is an absent string.
Bstr FromBstr(BSTR text);
// A newly allocated BSTR; null when the allocation fails.
BSTR ToBstr(const std::u16string& text);
// Text of a wide string (such as a URL) as UTF-8.
std::string WideToUtf8(const wchar_t* text, size_t length);

}  // namespace kolvane::com
