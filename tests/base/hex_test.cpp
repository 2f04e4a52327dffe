/*
 * Pins down the hex helpers: a case table runs HexToBytes over accepted and rejected texts, and
 * the remaining tests cover its missing arguments, BytesToHex and the byte order of ColorRefToHex.
 */
#include "base/hex.h"

#include <gtest/gtest.h>

#include <vector>

namespace kolvane::base {
namespace {

struct HexCase {
  const char* text;
  // Counted in output bytes, so a case needs 2 * count characters of text.
  size_t count;
  bool ok;
  std::vector<uint8_t> bytes;  // expected output when ok
};

TEST(HexToBytes, ReadsDigitsOfEitherCaseAndRejectsEverythingElse) {
  const HexCase cases[] = {
      {.text = "0aFf", .count = 2, .ok = true, .bytes = {0x0A, 0xFF}},
      {.text = "00112233", .count = 4, .ok = true, .bytes = {0x00, 0x11, 0x22, 0x33}},
      {.text = "ABCDEF", .count = 2, .ok = true, .bytes = {0xAB, 0xCD}},  // reads exactly 2 * count
      {.text = "", .count = 0, .ok = true, .bytes = {}},
      {.text = "0x12", .count = 2, .ok = false, .bytes = {}},
      {.text = "12 4", .count = 2, .ok = false, .bytes = {}},
      {.text = "1g", .count = 1, .ok = false, .bytes = {}},
      {.text = "12", .count = 2, .ok = false, .bytes = {}},  // fewer characters than asked for
      {.text = "1", .count = 1, .ok = false, .bytes = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The extra byte is a guard that must still be 0x55 after the call, on failure too. It also
    // keeps out.data() non-null when count is 0.
    std::vector<uint8_t> out(c.count + 1, 0x55);
    EXPECT_EQ(HexToBytes(c.text, out.data(), c.count), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.count), c.bytes);
    }
    EXPECT_EQ(out[c.count], 0x55) << "wrote past count";
  }
}

TEST(HexToBytes, MissingTextOrOutputIsFalse) {
  uint8_t out[1];
  EXPECT_FALSE(HexToBytes(std::string_view{}, out, 1));
  EXPECT_FALSE(HexToBytes("00", nullptr, 1));
}

TEST(BytesToHex, WritesUpperCaseDigitsWithoutSeparators) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(BytesToHex(bytes, 4), "000FA5FF");
  EXPECT_EQ(BytesToHex(bytes, 0), "");
}

TEST(ColorRefToHex, ColorRefIsBgr) {
  // The low byte is red: 0xFF, then green 0x66, then blue 0x00, which gives "#FF6600".
  EXPECT_EQ(ColorRefToHex(0x000066FF), "#FF6600");
  EXPECT_EQ(ColorRefToHex(0x00FF0000), "#0000FF");
}

}  // namespace
}  // namespace kolvane::base
