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
  const AmountCase cases[] = {
      {"100000", "1,000.00"},
      {"1234.5", "1,234.50"},
      {"5", "0.05"},
      {"0", "0.00"},
      {".5", "0.50"},
      {"12.", "12.00"},
      {"00012345", "123.45"},
      {"999.995", "1,000.00"},
      {"9999.995", "10,000.00"},
      {"999999.995", "1,000,000.00"},
      {"1.004", "1.00"},
      {"1.005", "1.01"},
      {"123456789012345678.9", "123,456,789,012,345,678.90"},
      {"1234567890123456789", "12,345,678,901,234,567.89"},
      {"99999999999999999.999", ""},  // 21 characters
      {"12345678901234567890", ""},   // 20 digits without a point
      {"1.2.3", ""},
      {"12A3", ""},
      {"-5", ""},
      {" 5", ""},
      {".", "0.00"},  // a point alone is a number without digits: zero
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    std::string out = "unchanged";
    platform::SetLastError(0);
    int written = FormatAmount(c.amount, out);
    if (c.formatted.empty()) {
      EXPECT_EQ(written, 0);
      EXPECT_EQ(out, "unchanged");
      EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
    } else {
      EXPECT_EQ(out, c.formatted);
      EXPECT_EQ(written, static_cast<int>(c.formatted.size() + 1));
    }
  }
}

}  // namespace
}  // namespace kolvane::transaction
