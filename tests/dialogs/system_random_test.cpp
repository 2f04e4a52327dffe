// Runs against a stand-in for getrandom (linked ahead of the C library), so the keypad's
// source can be seen and made to fail.
#include <gtest/gtest.h>

#include "dialogs/pin_entry.h"
#include "dialogs/random_source.h"
#include "getrandom_shim.h"

namespace kolvane::dialogs {
namespace {

TEST(SystemRandomSource, NumbersComeFromTheKernelSource) {
  auto random = MakeSystemRandomSource();
  shim_set(SHIM_COUNT, 0);
  PinEntryDialog dialog(*random);
  ASSERT_TRUE(dialog.DealDigits());
  // Words 0, 1, 2, ... deal 0 to 9 in deal order: every number came from getrandom.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(dialog.ButtonById(PinEntryDialog::kDealOrder[i])->GetDigit(), i);
  EXPECT_EQ(shim_calls(), 10);
}

TEST(SystemRandomSource, RejectsTheUnevenTopAndBoundsItsTries) {
  struct Case {
    const char* name;
    ShimMode mode;
    uint32_t first;
    unsigned bound;
    std::optional<unsigned> drawn;
  };
  const Case cases[] = {
      // 2^32 - 1 lies above the last whole multiple of 3 and is drawn again; 0 is taken.
      {.name = "top word redrawn",
       .mode = SHIM_COUNT,
       .first = UINT32_MAX,
       .bound = 3,
       .drawn = 0u},
      {.name = "interrupted once",
       .mode = SHIM_INTERRUPT_ONCE,
       .first = 7,
       .bound = 10,
       .drawn = 7u},
      {.name = "source fails", .mode = SHIM_FAIL, .first = 0, .bound = 10, .drawn = std::nullopt},
      {.name = "only rejected words",
       .mode = SHIM_TOP,
       .first = 0,
       .bound = 3,
       .drawn = std::nullopt},
  };
  auto random = MakeSystemRandomSource();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shim_set(c.mode, c.first);
    EXPECT_EQ(random->Below(c.bound), c.drawn);
    EXPECT_LE(shim_calls(), 64);
  }
}

TEST(SystemRandomSource, AFailedSourceDealsNoKeypad) {
  auto random = MakeSystemRandomSource();
  shim_set(SHIM_FAIL, 0);
  PinEntryDialog dialog(*random);
  EXPECT_FALSE(dialog.DealDigits());
  shim_set(SHIM_TOP, 0);
  EXPECT_FALSE(dialog.DealDigits());
}

}  // namespace
}  // namespace kolvane::dialogs
