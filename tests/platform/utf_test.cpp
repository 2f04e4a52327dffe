#include "platform/utf.h"

#include <gtest/gtest.h>

namespace kolvane::platform {
namespace {

TEST(Utf, WellFormedTextRoundTrips) {
  const std::u16string text = u"使用者注意，PIN 1234 \U0001F600 end";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf16ToUtf8(u"中"), "\xE4\xB8\xAD");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(Utf, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {.in = "a\x80"
             "b",
       .out = u"a\uFFFDb"},                          // stray continuation byte
      {.in = "a\xE4\xB8", .out = u"a\uFFFD\uFFFD"},  // sequence cut off at the end
      {.in = "\xE4"
             "A",
       .out = u"\uFFFDA"},                                   // lead byte without continuation
      {.in = "\xC0\xAF", .out = u"\uFFFD\uFFFD"},            // overlong form of '/'
      {.in = "\xE0\x80\xAF", .out = u"\uFFFD\uFFFD\uFFFD"},  // overlong three-byte form
      {.in = "\xED\xA0\x80", .out = u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {.in = "\xF4\x90\x80\x80", .out = u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {.in = "\xFF\xFE", .out = u"\uFFFD\uFFFD"},
      {.in = std::string("a\0b", 3), .out = std::u16string(u"a\0b", 3)},  // NUL is data, not an end
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {.in = u"a\xD800"
             "b",
       .out = "a\xEF\xBF\xBD"
              "b"},
      {.in = u"a\xDC00", .out = "a\xEF\xBF\xBD"},
      {.in = u"\xD800", .out = "\xEF\xBF\xBD"},
      {.in = u"\xDC00\xD800", .out = "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed pair
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.in), c.out);
}

}  // namespace
}  // namespace kolvane::platform
