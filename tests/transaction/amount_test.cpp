/*
 * Runs FormatAmount over a table of amounts and checks the text, the return value and the last
 * error together. Without a point the last two digits are the decimals, so "5" gives 0.05; with a
 * point the number is read as written, so "12." gives 12.00. A refused amount has to leave the
 * caller's string as it was.
 */
#include "transaction/amount.h"

#include <gtest/gtest.h>

#include "platform/last_error.h"

namespace kolvane::transaction {
namespace {

struct AmountCase {
  std::string amount;
  std::string formatted;  // empty: invalid
};

TEST(FormatAmount, GroupsAndRoundsToTwoDecimals) {
  // Rounding goes half up and may carry into a new group: 999.995 becomes 1,000.00. Twenty
  // characters with a point still pass, as do nineteen digits without one.
  const AmountCase cases[] = {
      {.amount = "100000", .formatted = "1,000.00"},
      {.amount = "1234.5", .formatted = "1,234.50"},
      {.amount = "5", .formatted = "0.05"},
      {.amount = "0", .formatted = "0.00"},
      {.amount = ".5", .formatted = "0.50"},
      {.amount = "12.", .formatted = "12.00"},
      {.amount = "00012345", .formatted = "123.45"},
      {.amount = "999.995", .formatted = "1,000.00"},
      {.amount = "9999.995", .formatted = "10,000.00"},
      {.amount = "999999.995", .formatted = "1,000,000.00"},
      {.amount = "1.004", .formatted = "1.00"},
      {.amount = "1.005", .formatted = "1.01"},
      {.amount = "123456789012345678.9", .formatted = "123,456,789,012,345,678.90"},
      {.amount = "1234567890123456789", .formatted = "12,345,678,901,234,567.89"},
      {.amount = "99999999999999999.999", .formatted = ""},  // 21 characters
      {.amount = "12345678901234567890", .formatted = ""},   // 20 digits without a point
      {.amount = "1.2.3", .formatted = ""},
      {.amount = "12A3", .formatted = ""},
      {.amount = "-5", .formatted = ""},
      {.amount = " 5", .formatted = ""},
      {.amount = ".", .formatted = "0.00"},  // a point alone is a number without digits: zero
      {.amount = "", .formatted = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    std::string out = "unchanged";
    // Cleared for each case, so that an error left by an earlier one cannot satisfy the check.
    platform::SetLastError(0);
    int written = FormatAmount(c.amount, out);
    if (c.formatted.empty()) {
      EXPECT_EQ(written, 0);
      EXPECT_EQ(out, "unchanged");
      EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
    } else {
      EXPECT_EQ(out, c.formatted);
      // One more than the length of the text: "0.05" returns 5.
      EXPECT_EQ(written, static_cast<int>(c.formatted.size() + 1));
    }
  }
}

}  // namespace
}  // namespace kolvane::transaction
