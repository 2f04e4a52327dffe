#include "hex.h"

#include "base/hex.h"

namespace kolvane::tools {

std::string HexText(const Bytes& bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += base::BytesToHex(&b, 1);
  }
  return text;
}

std::optional<Bytes> ParseHex(std::string_view text) {
  // The digits without the spaces between pairs; a space inside a pair is refused.
  std::string digits;
  for (char c : text) {
    if (c == ' ' && digits.size() % 2 == 0) continue;
    digits += c;
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  if (digits.empty()) return Bytes{};
  Bytes bytes(digits.size() / 2);
  if (!base::HexToBytes(digits, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace kolvane::tools
