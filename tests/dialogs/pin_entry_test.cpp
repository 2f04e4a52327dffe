/*
 * Exercises the PIN dialog's model without widgets: dealing digits to the buttons, filtering keys,
 * checking the length and packing the PIN block. Random sources written here force chosen, failing
 * or endless draws, while the system source serves the statistical and editing tests. Keypad plays
 * the edit control: it passes its length and selection with each key, applies the dialog's answer
 * to them, then calls Ok with the length before reading the block. Digits must be dealt before a
 * key can be looked up, and the length given to Ok must agree with the keys the dialog recorded.
 * Packed builds the expected block on its own.
 */
#include "dialogs/pin_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace kolvane::dialogs {
namespace {

// Feeds the draws a test chooses.
class QueuedRandom : public RandomSource {
 public:
  explicit QueuedRandom(std::vector<unsigned> draws) : m_draws(draws.begin(), draws.end()) {}
  // Ignores the bound and returns the next queued draw, so a test must queue numbers that fit. An
  // empty queue counts as a failed source.
  std::optional<unsigned> Below(unsigned) override {
    if (m_draws.empty()) return std::nullopt;  // the source failed
    unsigned r = m_draws.front();
    m_draws.pop_front();
    return r;
  }

 private:
  std::deque<unsigned> m_draws;
};

// Keys as a test sees them: which digit each asterisk stands for, through the model's own edit
// bookkeeping (length and caret kept like an edit control would).
struct Keypad {
  // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be used
  // in a constructor.
  explicit Keypad(RandomSource& random) : dialog(random) { EXPECT_TRUE(dialog.DealDigits()); }
  PinEntryDialog dialog;
  int length = 0;
  int selStart = 0, selEnd = 0;

  PinEditState State() const { return {length, selStart, selEnd}; }
  void Click(int digit) {
    // The digits are shuffled, so the button is looked up by the digit it carries. The dialog gets
    // the state from before the insertion, since it has to place the new key by the old selection.
    auto r = dialog.ClickKey(dialog.FindDigitButton(digit)->Id(), State());
    // One asterisk replaces the whole selection: eight digits with three selected become 8 + 1 - 3
    // = 6. An empty selection simply adds one.
    if (r.insertStar) length += 1 - (selEnd - selStart);
    selStart = selEnd = std::min(r.caret, length);
  }
  void Type(char32_t ch) {
    // A refused character leaves length and selection as they were, as an edit control does when
    // the key never reaches it.
    if (dialog.FilterChar(ch, State()) == EditAction::InsertStar) {
      length += 1 - (selEnd - selStart);
      selStart = selEnd = selStart + 1;
    }
  }
  // Backspace or Delete, applied as an edit applies it.
  void Remove(uint32_t code) {
    // Delete has a filter of its own, while Backspace arrives as a character. Both are asked
    // before the fields change, so the dialog and this edit work from the same selection.
    EditAction a = code == PinEntryDialog::kDelete ? dialog.FilterDeleteKey(State())
                                                   : dialog.FilterChar(code, State());
    ASSERT_EQ(a, EditAction::Apply);
    // A selection goes as a whole whichever key was pressed. Without one, Backspace at the start
    // and Delete at the end are still answered with Apply but remove nothing.
    if (selEnd > selStart) {
      length -= selEnd - selStart;
    } else if (code == PinEntryDialog::kBackspace && selStart > 0) {
      --length;
      --selStart;
    } else if (code == PinEntryDialog::kDelete && selStart < length) {
      --length;
    }
    selEnd = selStart;
  }
  void SetSelection(int s, int e) {
    selStart = s;
    selEnd = e;
  }
  std::vector<unsigned char> Block() {
    // Ok comes first, as in real use, and a refusal is reported here rather than as a puzzling
    // difference between blocks.
    EXPECT_EQ(dialog.Ok(length), PinEntryDialog::OkResult::Accepted);
    PinBlock block;
    dialog.GetPinBlock(block);
    return {block.data(), block.data() + block.size()};
  }
};

// Packs two digits to a byte, the first in the high half, and leaves unused halves at F. An even
// position writes F below its digit and the next digit overwrites it. Takes at most 16 characters,
// all of them digits.
std::vector<unsigned char> Packed(const std::string& digits) {
  std::vector<unsigned char> b(8, 0xFF);
  for (size_t i = 0; i < digits.size(); ++i) {
    unsigned char d = static_cast<unsigned char>(digits[i] - '0');
    b[i / 2] = i % 2 == 0 ? static_cast<unsigned char>((d << 4) | 0xF)
                          : static_cast<unsigned char>((b[i / 2] & 0xF0) | d);
  }
  return b;
}

// Eleven draws fill ten buttons, because the repeated 3 costs one. Expected values follow
// kDealOrder, which starts with button 1011 and not with the first button on screen.
TEST(PinDeal, DrawsInDealOrderAndRedrawsUsedDigits) {
  // 3 for 1011; 3 again is redrawn as 7 for 1002; then the rest in order.
  QueuedRandom random({3, 3, 7, 0, 1, 2, 4, 5, 6, 8, 9});
  PinEntryDialog dialog(random);
  ASSERT_TRUE(dialog.DealDigits());
  const std::array<int, 10> expected = {3, 7, 0, 1, 2, 4, 5, 6, 8, 9};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(dialog.ButtonById(PinEntryDialog::kDealOrder[i])->GetDigit(), expected[i]);
  }
  EXPECT_EQ(dialog.FindDigitButton(3)->Id(), 1011);
}

// Answers the same number for ever, as a broken source might.
class StuckRandom : public RandomSource {
 public:
  std::optional<unsigned> Below(unsigned) override {
    ++draws;
    return 4;
  }
  int draws = 0;
};

TEST(PinDeal, ASourceThatFailsOrRepeatsEndsTheDealInsteadOfLooping) {
  StuckRandom stuck;
  PinEntryDialog repeated(stuck);
  EXPECT_FALSE(repeated.DealDigits());
  // The first 4 is dealt and each later one is a repeat, so the deal runs until the draw limit
  // stops it.
  EXPECT_EQ(stuck.draws, PinEntryDialog::kMaxDealDraws);

  QueuedRandom failing({3, 7, 0});  // fails on the fourth draw
  PinEntryDialog failed(failing);
  EXPECT_FALSE(failed.DealDigits());
}

TEST(SystemRandom, DrawsBelowTheBoundAndRefusesZero) {
  auto random = MakeSystemRandomSource();
  // No number lies below zero, so the answer is empty; below one there is only 0.
  EXPECT_EQ(random->Below(0), std::nullopt);
  EXPECT_EQ(random->Below(1), 0u);
  // A bound that is no power of two, where a plain modulo would favour the small results.
  constexpr unsigned kBound = 3;
  int counts[kBound] = {};
  for (int i = 0; i < 30000; ++i) {
    std::optional<unsigned> r = random->Below(kBound);
    ASSERT_TRUE(r.has_value());
    ASSERT_LT(*r, kBound);
    ++counts[*r];
  }
  // The standard deviation is sqrt(30000 * 1/3 * 2/3), about 82, so a fair source practically
  // never strays by 600.
  for (int c : counts) EXPECT_NEAR(c, 10000, 600);  // 7 standard deviations
}

TEST(PinDeal, EveryDigitOnceAndLayoutsIndependent) {
  auto random = MakeSystemRandomSource();
  std::vector<std::array<int, 10>> layouts;
  for (int run = 0; run < 2; ++run) {
    PinEntryDialog dialog(*random);
    ASSERT_TRUE(dialog.DealDigits());
    std::array<int, 10> seen{}, layout{};
    for (size_t i = 0; i < 10; ++i) {
      layout[i] = dialog.Buttons()[i].GetDigit();
      // at() throws on a digit outside 0 to 9 instead of writing past the array.
      ++seen.at(static_cast<size_t>(layout[i]));
    }
    for (int n : seen) EXPECT_EQ(n, 1);
    layouts.push_back(layout);
  }
  // Same-second openings shared a layout with a time seed; two equal draws have odds 1 : 10!.
  EXPECT_NE(layouts[0], layouts[1]);
}

TEST(PinDeal, EachDigitLandsOnEachButtonEvenly) {
  auto random = MakeSystemRandomSource();
  constexpr int kDeals = 20000;
  int counts[10][10] = {};
  for (int n = 0; n < kDeals; ++n) {
    PinEntryDialog dialog(*random);
    ASSERT_TRUE(dialog.DealDigits());
    for (size_t b = 0; b < 10; ++b) ++counts[b][dialog.Buttons()[b].GetDigit()];
  }
  // 81 degrees of freedom: mean 81, sd ~12.7; 200 is beyond 9 sd for a fair shuffle.
  double chi2 = 0, expected = kDeals / 10.0;
  // Each of the 100 cells expects 2000 hits. Every deal fills each button once and uses each digit
  // once, which leaves 9 * 9 = 81 degrees of freedom.
  for (auto& row : counts) {
    for (int c : row) chi2 += (c - expected) * (c - expected) / expected;
  }
  EXPECT_LT(chi2, 200.0);
}

TEST(PinBlockPacking, LengthsSixSevenTwelve) {
  auto random = MakeSystemRandomSource();
  for (std::string pin : {"123456", "9081726", "012345678901"}) {
    // Each keypad deals its own layout, so equal blocks also show that the layout does not leak
    // into the result. The lengths are the shortest, an odd one and the longest.
    Keypad clicked(*random), typed(*random);
    for (char c : pin) clicked.Click(c - '0');
    for (char c : pin) typed.Type(static_cast<char32_t>(c));
    EXPECT_EQ(clicked.Block(), Packed(pin)) << pin;
    EXPECT_EQ(typed.Block(), Packed(pin)) << pin;
  }
  // Checks the helper against literal bytes, so that an error in Packed cannot hide behind the
  // comparisons above.
  EXPECT_EQ(Packed("9081726"),
            (std::vector<unsigned char>{0x90, 0x81, 0x72, 0x6F, 0xFF, 0xFF, 0xFF, 0xFF}));
}

struct EditCase {
  const char* name;
  const char* typed;
  int selStart, selEnd;  // before the last action; -1 keeps the caret at the end
  char action;           // 'b' Backspace, 'd' Delete, a digit
  const char* expected;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class PinEditing : public ::testing::TestWithParam<EditCase> {};

// The digits are always clicked in; the flag changes only how a final digit is entered, so
// Backspace and Delete rows run the same way twice.
TEST_P(PinEditing, KeysFollowTheEdit) {
  const EditCase& c = GetParam();
  auto random = MakeSystemRandomSource();
  for (bool keyboard : {false, true}) {
    Keypad k(*random);
    for (const char* p = c.typed; *p; ++p) k.Click(*p - '0');
    if (c.selStart >= 0) k.SetSelection(c.selStart, c.selEnd);
    if (c.action == 'b') {
      k.Remove(PinEntryDialog::kBackspace);
    } else if (c.action == 'd') {
      k.Remove(PinEntryDialog::kDelete);
    } else if (keyboard) {
      k.Type(static_cast<char32_t>(c.action));
    } else {
      k.Click(c.action - '0');
    }
    EXPECT_EQ(k.Block(), Packed(c.expected)) << c.name << (keyboard ? " typed" : " clicked");
  }
}

// Positions count the gaps between digits. Replacing 1 to 4 of "12345678" with 0 drops 2, 3 and 4
// and gives "105678". With twelve keys held a digit is dropped even over a selection, although
// replacing three would leave only ten.
const EditCase kEdits[] = {
    {.name = "BackspaceAfterSecond",
     .typed = "1234567",
     .selStart = 2,
     .selEnd = 2,
     .action = 'b',
     .expected = "134567"},
    {.name = "BackspaceAtStart",
     .typed = "123456",
     .selStart = 0,
     .selEnd = 0,
     .action = 'b',
     .expected = "123456"},
    {.name = "DeleteAtEnd",
     .typed = "123456",
     .selStart = -1,
     .selEnd = -1,
     .action = 'd',
     .expected = "123456"},
    {.name = "DeleteAtCaret",
     .typed = "1234567",
     .selStart = 0,
     .selEnd = 0,
     .action = 'd',
     .expected = "234567"},
    {.name = "BackspaceOverSelection",
     .typed = "123456789",
     .selStart = 2,
     .selEnd = 5,
     .action = 'b',
     .expected = "126789"},
    {.name = "DeleteOverSelection",
     .typed = "123456789",
     .selStart = 0,
     .selEnd = 3,
     .action = 'd',
     .expected = "456789"},
    {.name = "DigitReplacesSelection",
     .typed = "12345678",
     .selStart = 1,
     .selEnd = 4,
     .action = '0',
     .expected = "105678"},
    {.name = "DigitInMiddle",
     .typed = "123456",
     .selStart = 3,
     .selEnd = 3,
     .action = '9',
     .expected = "1239456"},
    {.name = "BackspaceAtTwelve",
     .typed = "123456789012",
     .selStart = 12,
     .selEnd = 12,
     .action = 'b',
     .expected = "12345678901"},
    {.name = "DeleteAtTwelve",
     .typed = "123456789012",
     .selStart = 0,
     .selEnd = 0,
     .action = 'd',
     .expected = "23456789012"},
    {.name = "ThirteenthDigitDropped",
     .typed = "123456789012",
     .selStart = -1,
     .selEnd = -1,
     .action = '3',
     .expected = "123456789012"},
    {.name = "SelectionAtTwelveKeepsKeys",
     .typed = "123456789012",
     .selStart = 0,
     .selEnd = 3,
     .action = '5',
     .expected = "123456789012"},
};

INSTANTIATE_TEST_SUITE_P(Table, PinEditing, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PinKeys, OnlyMaskedDigitsCount) {
  auto random = MakeSystemRandomSource();
  PinEntryDialog dialog(*random);
  ASSERT_TRUE(dialog.DealDigits());
  for (uint32_t plain = '0'; plain <= '9'; ++plain) {
    dialog.HandleKeyChar(plain, {0, 0, 0});
    EXPECT_EQ(dialog.Ok(1), PinEntryDialog::OkResult::TooShort);
  }
  // A plain digit never masks onto a digit, Backspace or Delete.
  for (uint32_t plain = '0'; plain <= '9'; ++plain) {
    // XOR works both ways: if '0' masked gave '5', a plain '5' would pass for a masked '0'.
    uint32_t masked = plain ^ PinEntryDialog::DigitKeyMask;
    EXPECT_FALSE(masked >= '0' && masked <= '9');
    EXPECT_NE(masked, PinEntryDialog::kBackspace);
    EXPECT_NE(masked, PinEntryDialog::kDelete);
  }
}

TEST(PinKeys, LettersAndPunctuationAreDropped) {
  auto random = MakeSystemRandomSource();
  PinEntryDialog dialog(*random);
  ASSERT_TRUE(dialog.DealDigits());
  for (char32_t ch : {U'a', U'Z', U' ', U'*', U'.', U'\t', U'中', U'\r', U'\x1b'}) {
    EXPECT_EQ(dialog.FilterChar(ch, {0, 0, 0}), EditAction::Discard);
  }
}

TEST(PinOk, ShortEntryWarnsAndKeepsKeys) {
  auto random = MakeSystemRandomSource();
  Keypad k(*random);
  for (int d : {1, 2, 3, 4, 5}) k.Click(d);
  EXPECT_EQ(k.dialog.Ok(k.length), PinEntryDialog::OkResult::TooShort);
  EXPECT_EQ(PinEntryDialog::LengthWarning(), "用戶晶片金融卡密碼最少6碼，最大12碼");
  k.Click(6);
  EXPECT_EQ(k.Block(), Packed("123456"));
}

// Clear reaches only the dialog and not Keypad's own length, so Ok is given 0, the length of an
// emptied edit.
TEST(PinOk, ClearThenOkWarns) {
  auto random = MakeSystemRandomSource();
  Keypad k(*random);
  for (int d : {1, 2, 3, 4, 5, 6}) k.Click(d);
  k.dialog.Clear();
  PinBlock block;
  k.dialog.GetPinBlock(block);
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(block[i], 0xFF);
  EXPECT_EQ(k.dialog.Ok(0), PinEntryDialog::OkResult::TooShort);
}

// Both lengths differ from the six recorded keys, and the mismatch is reported in place of a
// length warning, even for 13.
TEST(PinOk, EditOutOfStepIsRefused) {
  auto random = MakeSystemRandomSource();
  Keypad k(*random);
  for (int d : {1, 2, 3, 4, 5, 6}) k.Click(d);
  // Six asterisks recorded, but the edit claims seven (text arrived another way).
  EXPECT_EQ(k.dialog.Ok(7), PinEntryDialog::OkResult::OutOfStep);
  EXPECT_EQ(k.dialog.Ok(13), PinEntryDialog::OkResult::OutOfStep);
}

TEST(PinPrompt, DefaultUnlessSet) {
  auto random = MakeSystemRandomSource();
  PinEntryDialog dialog(*random);
  EXPECT_EQ(dialog.Prompt(), "請輸入晶片金融卡密碼:");
  dialog.SetPrompt("");
  EXPECT_EQ(dialog.Prompt(), "請輸入晶片金融卡密碼:");
  dialog.SetPrompt("請再次輸入晶片金融卡密碼:");
  EXPECT_EQ(dialog.Prompt(), "請再次輸入晶片金融卡密碼:");
}

}  // namespace
}  // namespace kolvane::dialogs
