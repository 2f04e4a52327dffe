#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace kolvane::platform {
namespace {

class CodePage950 : public ::testing::Test {
 protected:
  void SetUp() override {
    m_cp = MakeCodePage(950);
    ASSERT_NE(m_cp, nullptr);
  }
  std::unique_ptr<CodePage> m_cp;
};

TEST_F(CodePage950, ChineseTextRoundTripsThroughItsBig5Bytes) {
  const std::u16string text = u"晶片金融卡密碼: PCode|A1,中文";
  std::string bytes = m_cp->FromUtf16(text);
  // 中 and 文 are A4 A4 and A4 E5 in Big5; ASCII stays one byte each.
  EXPECT_NE(bytes.find("\xA4\xA4\xA4\xE5"), std::string::npos);
  EXPECT_NE(bytes.find(": PCode|A1,"), std::string::npos);
  EXPECT_EQ(bytes.size(), 2 * 7 + 11 + 2 * 2);
  EXPECT_EQ(m_cp->ToUtf16(bytes), text);
  EXPECT_EQ(m_cp->Number(), 950);
}

TEST_F(CodePage950, UnrepresentableCharactersBecomeQuestionMarks) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {.in = u"A\U0001F600B", .out = "A?B"},    // a surrogate pair is one character
      {.in = u"한국", .out = "??"},             // Hangul is not in Big5
      {.in = u"x\xD800y", .out = "x?y"},        // a lone high surrogate keeps the next character
      {.in = u"x\xDC00", .out = "x?"},          // a lone low surrogate at the end
      {.in = u"中\xD800", .out = "\xA4\xA4?"},  // a lone high surrogate at the end
      {.in = u"", .out = ""},
  };
  for (const auto& c : cases) EXPECT_EQ(m_cp->FromUtf16(c.in), c.out);
}

TEST_F(CodePage950, InvalidBytesBecomeQuestionMarks) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {.in = "A\xA4", .out = u"A?"},        // lead byte cut off at the end
      {.in = "\x81\x7F", .out = u"?\x7F"},  // 0x7F is no trail byte and stays
      {.in = "\xA4 |", .out = u"? |"},      // a byte below 0x40 is no trail byte and stays
      {.in = "\xA3\xFE"
             "C",
       .out = u"?C"},  // an unassigned pair is one character
      {.in = "\xA4\xA4\xA4", .out = u"中?"},
  };
  for (const auto& c : cases) EXPECT_EQ(m_cp->ToUtf16(c.in), c.out) << c.in;
}

// The user-defined ranges (used in Taiwan for rare characters of names) map to the private use
// area both ways, and the platform's singles and best-fit mappings hold.
TEST_F(CodePage950, UserDefinedRangesAndPlatformMappings) {
  struct Case {
    std::u16string text;
    std::string bytes;
  } roundTrips[] = {
      {.text = u"\uE000", .bytes = "\xFA\x40"}, {.text = u"\uE310", .bytes = "\xFE\xFE"},
      {.text = u"\uE311", .bytes = "\x8E\x40"}, {.text = u"\uF6B1", .bytes = "\xC6\xA1"},
      {.text = u"\uF848", .bytes = "\xC8\xFE"}, {.text = u"\u20AC", .bytes = "\xA3\xE1"},
      {.text = u"\uF8F8", .bytes = "\xFF"},     {.text = u"\u0080", .bytes = "\x80"},
  };
  for (const auto& c : roundTrips) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(m_cp->FromUtf16(c.text), c.bytes);
    EXPECT_EQ(m_cp->ToUtf16(c.bytes), c.text);
  }
  EXPECT_EQ(m_cp->FromUtf16(u"\uF849"), "?");         // just past the user-defined area
  EXPECT_EQ(m_cp->FromUtf16(u"\u00A2"), "\xA2\x46");  // best fit: the full-width cent sign
}

TEST_F(CodePage950, LeadBytesAre81ToFE) {
  struct Case {
    unsigned char byte;
    bool lead;
  } cases[] = {{.byte = 0x00, .lead = false}, {.byte = 0x40, .lead = false},
               {.byte = 0x7F, .lead = false}, {.byte = 0x80, .lead = false},
               {.byte = 0x81, .lead = true},  {.byte = 0xA4, .lead = true},
               {.byte = 0xFE, .lead = true},  {.byte = 0xFF, .lead = false}};
  for (const auto& c : cases) EXPECT_EQ(m_cp->IsLeadByte(c.byte), c.lead) << int(c.byte);
}

TEST(CodePage, UnknownCodePageGivesNull) {
  EXPECT_EQ(MakeCodePage(12345), nullptr);
  auto ascii = MakeCodePage(20127);
  ASSERT_NE(ascii, nullptr);
  EXPECT_FALSE(ascii->IsLeadByte(0xA4));
  EXPECT_EQ(ascii->FromUtf16(u"a中b"), "a?b");
}

}  // namespace
}  // namespace kolvane::platform
