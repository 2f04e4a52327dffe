// The conversions of outside text: UTF-8 from the browser to UTF-16, UTF-16 to code page 950
// and back, and the same through iconv for another code page.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/utf.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<platform::CodePage> iconvPage = platform::MakeCodePage(936);
  KOLVANE_FUZZ_CHECK(iconvPage != nullptr);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // As UTF-8 from the browser.
  const std::u16string wide = platform::Utf8ToUtf16(bytes);
  KOLVANE_FUZZ_CHECK(wide.size() <= size);
  const std::string utf8 = platform::Utf16ToUtf8(wide);
  KOLVANE_FUZZ_CHECK(platform::Utf8ToUtf16(utf8) == wide);

  // As UTF-16 (lone surrogates included), and as 8-bit text, through both code pages.
  const std::u16string units(reinterpret_cast<const char16_t*>(data), size / 2);
  for (const platform::CodePage* cp :
       {&fuzz::Cp950(), static_cast<const platform::CodePage*>(iconvPage.get())}) {
    const std::string narrow = cp->FromUtf16(units);
    KOLVANE_FUZZ_CHECK(narrow.size() <= 2 * units.size());
    KOLVANE_FUZZ_CHECK(cp->ToUtf16(narrow).size() <= narrow.size());
    const std::u16string fromBytes = cp->ToUtf16(bytes);
    KOLVANE_FUZZ_CHECK(fromBytes.size() <= size);
    platform::Utf16ToUtf8(cp->ToUtf16(cp->FromUtf16(wide)));
  }
  return 0;
}
