/*
 * Converts strings between the COM boundary and the component, keeping a null BSTR distinct from
 * an empty one on the way in.
 */
#include "com/bstr.h"

namespace kolvane::com {

Bstr FromBstr(BSTR text) {
  if (text == nullptr) return std::nullopt;
  // The stored length is used, so embedded zeros survive.
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

BSTR ToBstr(const std::u16string& text) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                           static_cast<UINT>(text.size()));
}

std::string WideToUtf8(const wchar_t* text, size_t length) {
  if (text == nullptr || length == 0) return {};
  // The first call only measures; U+4F7F, one unit, needs three bytes.
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace kolvane::com
