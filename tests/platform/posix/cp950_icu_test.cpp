// Code page 950 against ICU's windows-950 converter, over every BMP code point, every byte pair
// and many random byte strings: the component must convert as the platform does.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <random>

#include "platform/code_page.h"

namespace kolvane::platform {
namespace {

// ICU's substitute for what it cannot convert to UTF-16 is U+FFFD; the platform's is "?".
void QuestionMark(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                  UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  const UChar q = u'?';
  ucnv_cbToUWriteUChars(args, &q, 1, 0, err);
}

// And for what it cannot convert to bytes, "?" for every character: ICU's own substitute would
// drop the default-ignorable ones (U+200B and the like), which the platform does not.
void QuestionMarkByte(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                      UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

class Cp950AgainstIcu : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode e = U_ZERO_ERROR;
    m_icu = ucnv_open("windows-950", &e);
    ASSERT_TRUE(U_SUCCESS(e)) << u_errorName(e);
    ucnv_setFallback(m_icu, true);  // the platform converts with its best-fit mappings
    ucnv_setFromUCallBack(m_icu, QuestionMarkByte, nullptr, nullptr, nullptr, &e);
    ucnv_setToUCallBack(m_icu, QuestionMark, nullptr, nullptr, nullptr, &e);
    ASSERT_TRUE(U_SUCCESS(e)) << u_errorName(e);
    m_cp = MakeCodePage(950);
    ASSERT_NE(m_cp, nullptr);
  }
  void TearDown() override { ucnv_close(m_icu); }

  std::string IcuBytes(std::u16string_view text) {
    std::string out(text.size() * 4 + 8, '\0');
    UErrorCode e = U_ZERO_ERROR;
    int32_t n = ucnv_fromUChars(m_icu, out.data(), static_cast<int32_t>(out.size()),
                                reinterpret_cast<const UChar*>(text.data()),
                                static_cast<int32_t>(text.size()), &e);
    EXPECT_TRUE(U_SUCCESS(e)) << u_errorName(e);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  std::u16string IcuText(std::string_view bytes) {
    std::u16string out(bytes.size() * 2 + 8, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    int32_t n =
        ucnv_toUChars(m_icu, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      bytes.data(), static_cast<int32_t>(bytes.size()), &e);
    EXPECT_TRUE(U_SUCCESS(e)) << u_errorName(e);
    out.resize(static_cast<size_t>(n));
    return out;
  }

  UConverter* m_icu = nullptr;
  std::unique_ptr<CodePage> m_cp;
};

TEST_F(Cp950AgainstIcu, EveryCodePointToBytes) {
  int differences = 0;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::u16string text(1, static_cast<char16_t>(cp));
    if (m_cp->FromUtf16(text) != IcuBytes(text) && ++differences <= 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(cp);
  }
  EXPECT_EQ(differences, 0);
  // A supplementary character is one character, which has no bytes here.
  EXPECT_EQ(m_cp->FromUtf16(u"a\U00020000b"), IcuBytes(u"a\U00020000b"));
}

TEST_F(Cp950AgainstIcu, EveryByteAndPairToText) {
  int differences = 0;
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      std::string bytes(1, static_cast<char>(first));
      if (second >= 0) bytes += static_cast<char>(second);
      bytes += 'Z';  // whatever follows a pair must survive as ICU keeps it
      if (m_cp->ToUtf16(bytes) != IcuText(bytes) && ++differences <= 10)
        ADD_FAILURE() << std::hex << first << " " << second;
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST_F(Cp950AgainstIcu, RandomTextsBothWays) {
  std::mt19937 random(950);  // fixed, so a difference is reproducible
  std::uniform_int_distribution<int> length(1, 12), byte(0, 255), unit(0, 0xFFFF);
  for (int n = 0; n < 20000; ++n) {
    std::string bytes;
    std::u16string text;
    for (int i = length(random); i > 0; --i) {
      bytes += static_cast<char>(byte(random));
      text += static_cast<char16_t>(unit(random));  // lone surrogates included
    }
    ASSERT_EQ(m_cp->ToUtf16(bytes), IcuText(bytes)) << n;
    ASSERT_EQ(m_cp->FromUtf16(text), IcuBytes(text)) << n;
  }
}

}  // namespace
}  // namespace kolvane::platform
