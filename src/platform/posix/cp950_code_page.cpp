#include "platform/posix/cp950_code_page.h"

#include <cstdint>

namespace kolvane::platform {
namespace cp950 {
// Generated: each byte that is not a lead byte; each lead byte (0x81 to 0xFE) with each
// following byte; each BMP code point to one byte (< 0x100) or lead * 256 + trail.
extern const uint16_t kSingle[256];
extern const uint16_t kPairs[126 * 256];
extern const uint16_t kFromUnicode[65536];
}  // namespace cp950

namespace {

constexpr uint16_t kUnmapped = 0xFFFF;  // no character: "?" in its place
constexpr uint16_t kNotAPair = 0xFFFE;  // the lead byte alone is at fault; the next byte stays

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

class Cp950CodePage final : public CodePage {
 public:
  int Number() const override { return 950; }

  std::string FromUtf16(std::u16string_view text) const override {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t u = text[i];
      if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        ++i;  // a supplementary character is one character, and none has bytes here
        out += '?';
        continue;
      }
      const uint16_t v = cp950::kFromUnicode[u];
      if (v == kUnmapped) {
        out += '?';
      } else if (v < 0x100) {
        out += static_cast<char>(v);
      } else {
        out += static_cast<char>(v >> 8);
        out += static_cast<char>(v & 0xFF);
      }
    }
    return out;
  }

  std::u16string ToUtf16(std::string_view text) const override {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (!IsLeadByte(b)) {
        const uint16_t v = cp950::kSingle[b];
        out += v == kUnmapped ? u'?' : static_cast<char16_t>(v);
        ++i;
        continue;
      }
      if (i + 1 == text.size()) {  // a lead byte cut off at the end
        out += u'?';
        ++i;
        continue;
      }
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      const uint16_t v = cp950::kPairs[(b - 0x81) * 256 + trail];
      if (v == kNotAPair) {
        out += u'?';
        ++i;
      } else {
        out += v == kUnmapped ? u'?' : static_cast<char16_t>(v);
        i += 2;
      }
    }
    return out;
  }

  bool IsLeadByte(unsigned char b) const override { return b >= 0x81 && b <= 0xFE; }
};

}  // namespace

std::unique_ptr<CodePage> MakeCp950CodePage() { return std::make_unique<Cp950CodePage>(); }

}  // namespace kolvane::platform
