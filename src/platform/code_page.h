#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace kolvane::platform {

// The 8-bit code page in which the component stores and parses page texts (950 on the systems
// it is made for). A character the code page cannot represent becomes "?" in either direction,
// as the platform's default conversion does.
class CodePage {
 public:
  virtual ~CodePage() = default;
  virtual int Number() const = 0;
  virtual std::string FromUtf16(std::u16string_view text) const = 0;
  virtual std::u16string ToUtf16(std::string_view text) const = 0;
  // True when the byte starts a double-byte character (for 950: 0x81 to 0xFE).
  virtual bool IsLeadByte(unsigned char byte) const = 0;
};

// Code page 950 from the platform's table, any other code page converted with iconv; nullptr
// when iconv does not know it.
std::unique_ptr<CodePage> MakeCodePage(int number);

}  // namespace kolvane::platform
