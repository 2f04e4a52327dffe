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
  size_t count;
  std::string result;
};

TEST(ReplacePlaceholder, StepsOverDoubleByteCharactersAndResumesAfterTheInsert) {
  const std::string xian = kXian;
  const ReplaceCase cases[] = {
      {"1:PCode;2:OutAcno;", "2568", 1, "1:2568;2:OutAcno;"},
      {"PCodePCode", "xPCodex", 2, "xPCodexxPCodex"},
      {"PCod", "X", 0, "PCod"},
      {"pcode", "X", 0, "pcode"},
      // The trail byte of 仙 is "P": 仙Code holds the bytes "PCode" but no such character run.
      {xian + "Code", "X", 0, xian + "Code"},
      {xian + "PCode", "X", 1, xian + "X"},
      {"PCode" + xian + "Code;PCode", "1", 2, "1" + xian + "Code;1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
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
