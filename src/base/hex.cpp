#include "base/hex.h"

#include <cstring>

namespace kolvane::base {
namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// A bad digit stops the work but keeps the bytes already read: "7FZZ" with a count of 2 leaves 7F
// 00 and returns false.
bool HexToBytes(std::string_view text, uint8_t* output, size_t count) {
  if (text.data() == nullptr || output == nullptr) return false;
  std::memset(output, 0, count);
  // Halving the size avoids the overflow that 2 * count could have. Characters beyond the needed
  // digits are ignored.
  if (text.size() / 2 < count) return false;
  for (size_t i = 0; i < count; ++i) {
    int high = DigitValue(text[2 * i]);
    if (high < 0) return false;
    int low = DigitValue(text[2 * i + 1]);
    if (low < 0) return false;
    output[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

std::string BytesToHex(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string ColorRefToHex(uint32_t colorRef) {
  const uint8_t rgb[] = {static_cast<uint8_t>(colorRef & 0xFF),
                         static_cast<uint8_t>((colorRef >> 8) & 0xFF),
                         static_cast<uint8_t>((colorRef >> 16) & 0xFF)};
  // Appended rather than "#" + text: g++ 12 sees a false overlap in the inlined insert at the
  // front of a string and warns (-Wrestrict) in optimized builds.
  std::string text = "#";
  text += BytesToHex(rgb, sizeof rgb);
  return text;
}

}  // namespace kolvane::base
