/*
 * Runs the placeholder search and replacement over code page 950 text. One table gives, for each
 * text, the number of replacements and the text afterwards, and checks the search's yes-or-no
 * answer against the same count. A second test covers the empty placeholder, which must match
 * nowhere.
 */
#include "transaction/placeholder.h"

#include <gtest/gtest.h>

#include "cp950.h"

namespace kolvane::transaction {
namespace {

using test::Cp950;
using test::kXian;

struct ReplaceCase {
  std::string text;
  std::string replacement;
  // The return value wanted from the replacement; above zero, it also means the search must find
  // the placeholder in the untouched text.
  size_t count;
  std::string result;
};

TEST(ReplacePlaceholder, StepsOverDoubleByteCharactersAndResumesAfterTheInsert) {
  const std::string xian = kXian;
  const ReplaceCase cases[] = {
      {.text = "1:PCode;2:OutAcno;",
       .replacement = "2568",
       .count = 1,
       .result = "1:2568;2:OutAcno;"},
      {.text = "PCodePCode", .replacement = "xPCodex", .count = 2, .result = "xPCodexxPCodex"},
      {.text = "PCod", .replacement = "X", .count = 0, .result = "PCod"},
      {.text = "pcode", .replacement = "X", .count = 0, .result = "pcode"},
      // The trail byte of 仙 is "P": 仙Code holds the bytes "PCode" but no such character run.
      {.text = xian + "Code", .replacement = "X", .count = 0, .result = xian + "Code"},
      {.text = xian + "PCode", .replacement = "X", .count = 1, .result = xian + "X"},
      {.text = "PCode" + xian + "Code;PCode",
       .replacement = "1",
       .count = 2,
       .result = "1" + xian + "Code;1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The replacement edits its argument in place, so it works on a copy and the table stays as
    // written.
    std::string text = c.text;
    EXPECT_EQ(ContainsPlaceholder(c.text, "PCode", Cp950()), c.count > 0);
    EXPECT_EQ(ReplacePlaceholder(text, "PCode", c.replacement, Cp950()), c.count);
    EXPECT_EQ(text, c.result);
  }
}

TEST(ReplacePlaceholder, EmptyPlaceholderReplacesNothing) {
  std::string text = "abc";
  EXPECT_EQ(ReplacePlaceholder(text, "", "x", Cp950()), 0u);
  EXPECT_EQ(text, "abc");
}

}  // namespace
}  // namespace kolvane::transaction
