/*
 * Checks the choice between English and Traditional Chinese system texts and the table they come
 * from. One test sets the locale variables and compares the text made from them with the one for a
 * language given outright. The rest go through the table entries and through lists of codes, in
 * both languages: known codes need a text ending in CR LF, unknown ones give an empty text.
 */
#include "platform/system_texts.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/pcsc.h"
#include "platform/posix/system_message_table.h"
#include "platform/utf.h"
#include "test_env.h"

namespace kolvane::platform {
namespace {

using test::ScopedEnv;

// More than two characters are asked for, so an empty text, which is what an unknown code gives,
// and a bare line end both fail.
bool EndsWithCrLf(const std::u16string& s) { return s.size() > 2 && s.ends_with(u"\r\n"); }

// Looks at the main block of CJK ideographs only. Halves of surrogate pairs lie at D800 to DFFF,
// outside the range, so a rarer character beyond it does not count.
bool HasHanCharacter(const std::u16string& s) {
  for (char16_t c : s)
    if (c >= 0x4E00 && c <= 0x9FFF) return true;
  return false;
}

TEST(SystemTexts, LocaleChoosesTheLanguage) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool chinese;
  } cases[] = {
      {.lcAll = "zh_TW.UTF-8", .lcMessages = nullptr, .lang = nullptr, .chinese = true},
      {.lcAll = nullptr, .lcMessages = "zh_TW.Big5", .lang = nullptr, .chinese = true},
      {.lcAll = nullptr, .lcMessages = nullptr, .lang = "zh_TW", .chinese = true},
      {.lcAll = "",
       .lcMessages = "",
       .lang = "zh_TW.UTF-8",
       .chinese = true},  // empty variables count as unset
      {.lcAll = "C",
       .lcMessages = nullptr,
       .lang = "zh_TW.UTF-8",
       .chinese = false},  // LC_ALL wins
      {.lcAll = nullptr,
       .lcMessages = "en_US.UTF-8",
       .lang = "zh_TW",
       .chinese = false},  // LC_MESSAGES wins over LANG
      {.lcAll = "zh_CN.UTF-8", .lcMessages = nullptr, .lang = nullptr, .chinese = false},
      {.lcAll = "zh_HK.UTF-8", .lcMessages = nullptr, .lang = nullptr, .chinese = false},
      {.lcAll = nullptr, .lcMessages = nullptr, .lang = nullptr, .chinese = false},
  };
  for (const auto& c : cases) {
    // All three variables are set or cleared in each case, or the locale of whoever runs the tests
    // would decide some of them.
    ScopedEnv a("LC_ALL", c.lcAll), m("LC_MESSAGES", c.lcMessages), l("LANG", c.lang);
    SCOPED_TRACE(::testing::Message()
                 << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
                 << (c.lang ? c.lang : "-"));
    EXPECT_EQ(UserLocaleIsTraditionalChinese(), c.chinese);
    // No argument means that the locale decides the language. It is compared with the text for the
    // expected language, and the search for Han characters then makes sure that the two languages
    // really differ.
    std::u16string text = MakeSystemTexts()->Message(SCARD_F_INTERNAL_ERROR);
    EXPECT_EQ(text, MakeSystemTexts(c.chinese)->Message(SCARD_F_INTERNAL_ERROR));
    EXPECT_EQ(HasHanCharacter(text), c.chinese);
  }
}

TEST(SystemTexts, EveryEntryIsWellFormedInBothLanguages) {
  std::set<uint32_t> seen;
  for (const auto& e : SystemMessageTable()) {
    SCOPED_TRACE(::testing::Message() << std::hex << e.code);
    // insert gives false in second when the code is already in the set.
    EXPECT_TRUE(seen.insert(e.code).second) << "duplicate code";
    std::u16string english = Utf8ToUtf16(e.english), chinese = Utf8ToUtf16(e.chinese);
    // U+FFFD is the usual replacement for bytes that are not valid UTF-8, so its presence would
    // point to a badly encoded entry.
    EXPECT_EQ(english.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_EQ(chinese.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_TRUE(EndsWithCrLf(english));
    EXPECT_TRUE(EndsWithCrLf(chinese));
    // find gives the first line end, so it being the last two characters rules out another before
    // it.
    EXPECT_EQ(english.find(u"\r\n"), english.size() - 2) << "one line only";
    EXPECT_FALSE(HasHanCharacter(english));
    EXPECT_TRUE(HasHanCharacter(chinese));
  }
}

TEST(SystemTexts, KnowsEveryCodeTheComponentMeets) {
  const uint32_t win32[] = {0, 2, 3, 5, 8, 13, 30, 87, 122, 126, 127, 234};
  // What an operation reports for out of memory and for an unexpected failure.
  const uint32_t own[] = {0x8007000E, 0x8000FFFF};
  const uint32_t crypto[] = {0x80090003, 0x80090004, 0x80090005,
                             0x8009000D, 0x8009000E, 0x80090020};
  // Every code the PC/SC library defines, by its own names.
  const LONG pcsc[] = {
      SCARD_F_INTERNAL_ERROR,
      SCARD_E_CANCELLED,
      SCARD_E_INVALID_HANDLE,
      SCARD_E_INVALID_PARAMETER,
      SCARD_E_INVALID_TARGET,
      SCARD_E_NO_MEMORY,
      SCARD_F_WAITED_TOO_LONG,
      SCARD_E_INSUFFICIENT_BUFFER,
      SCARD_E_UNKNOWN_READER,
      SCARD_E_TIMEOUT,
      SCARD_E_SHARING_VIOLATION,
      SCARD_E_NO_SMARTCARD,
      SCARD_E_UNKNOWN_CARD,
      SCARD_E_CANT_DISPOSE,
      SCARD_E_PROTO_MISMATCH,
      SCARD_E_NOT_READY,
      SCARD_E_INVALID_VALUE,
      SCARD_E_SYSTEM_CANCELLED,
      SCARD_F_COMM_ERROR,
      SCARD_F_UNKNOWN_ERROR,
      SCARD_E_INVALID_ATR,
      SCARD_E_NOT_TRANSACTED,
      SCARD_E_READER_UNAVAILABLE,
      SCARD_P_SHUTDOWN,
      SCARD_E_PCI_TOO_SMALL,
      SCARD_E_READER_UNSUPPORTED,
      SCARD_E_DUPLICATE_READER,
      SCARD_E_CARD_UNSUPPORTED,
      SCARD_E_NO_SERVICE,
      SCARD_E_SERVICE_STOPPED,
      SCARD_E_UNEXPECTED,
      SCARD_E_UNSUPPORTED_FEATURE,
      SCARD_E_ICC_INSTALLATION,
      SCARD_E_ICC_CREATEORDER,
      SCARD_E_DIR_NOT_FOUND,
      SCARD_E_FILE_NOT_FOUND,
      SCARD_E_NO_DIR,
      SCARD_E_NO_FILE,
      SCARD_E_NO_ACCESS,
      SCARD_E_WRITE_TOO_MANY,
      SCARD_E_BAD_SEEK,
      SCARD_E_INVALID_CHV,
      SCARD_E_UNKNOWN_RES_MNG,
      SCARD_E_NO_SUCH_CERTIFICATE,
      SCARD_E_CERTIFICATE_UNAVAILABLE,
      SCARD_E_NO_READERS_AVAILABLE,
      SCARD_E_COMM_DATA_LOST,
      SCARD_E_NO_KEY_CONTAINER,
      SCARD_E_SERVER_TOO_BUSY,
      SCARD_W_UNSUPPORTED_CARD,
      SCARD_W_UNRESPONSIVE_CARD,
      SCARD_W_UNPOWERED_CARD,
      SCARD_W_RESET_CARD,
      SCARD_W_REMOVED_CARD,
      SCARD_W_SECURITY_VIOLATION,
      SCARD_W_WRONG_CHV,
      SCARD_W_CHV_BLOCKED,
      SCARD_W_EOF,
      SCARD_W_CANCELLED_BY_USER,
      SCARD_W_CARD_NOT_AUTHENTICATED,
  };
  std::vector<uint32_t> codes(std::begin(win32), std::end(win32));
  codes.insert(codes.end(), std::begin(crypto), std::end(crypto));
  codes.insert(codes.end(), std::begin(own), std::end(own));
  // LONG is signed and its width differs between platforms; PcscCode brings the values to the
  // 32-bit form the texts are looked up by. A code listed twice is only checked twice.
  for (LONG rv : pcsc) codes.push_back(PcscCode(rv));
  for (bool chinese : {false, true}) {
    auto texts = MakeSystemTexts(chinese);
    for (uint32_t code : codes) {
      std::u16string text = texts->Message(code);
      EXPECT_TRUE(EndsWithCrLf(text)) << std::hex << code << (chinese ? " zh_TW" : " en");
    }
  }
}

TEST(SystemTexts, CodesWithoutTextGiveTheEmptyText) {
  // 0x80100000 and 0x80100070 share their upper half with the PC/SC codes and still have no text,
  // so the whole number has to match.
  const uint32_t codes[] = {0x8011000D, 0x8011000E, 0x80110001, 0x80110011,
                            0x12345678, 0xFFFFFFFF, 0x80100000, 0x80100070};
  for (bool chinese : {false, true}) {
    auto texts = MakeSystemTexts(chinese);
    for (uint32_t code : codes) EXPECT_EQ(texts->Message(code), u"") << std::hex << code;
  }
}

}  // namespace
}  // namespace kolvane::platform
