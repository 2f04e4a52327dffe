/*
 * Checks the two readers of the TAC field text, in which each field is ended by a semicolon and
 * may start with its number and a colon. BuildTacInput joins the values into one byte buffer of
 * limited size, while LoadTacFields stores them in a map under keys such as TAC1. Both refuse a
 * number that does not match the field's position, and a text that yields no value. The code page
 * tells them where double-byte characters begin and end.
 */
#include "transaction/gentac.h"

#include <gtest/gtest.h>

#include <vector>

#include "cp950.h"

namespace kolvane::transaction {
namespace {

using test::Cp950;

struct InputCase {
  std::string text;
  bool trim;
  bool ok;
  std::string input;  // expected TAC input when ok
};

TEST(BuildTacInput, FollowsTheFieldFormat) {
  // An empty field still counts, so in "1:AB;;3:CD;" the number 3 is right, while "1:AB;3:CD;"
  // fails because CD is the second field. The number may have spaces around it but no leading zero
  // or sign. Text after the last semicolon is dropped without an error. Untrimmed spaces count as
  // a value, so "1:   ;" passes only without trimming.
  const InputCase cases[] = {
      {.text = "1:AB;2:CD;", .trim = true, .ok = true, .input = "ABCD"},
      {.text = "AB;CD;", .trim = true, .ok = true, .input = "ABCD"},
      {.text = "1:AB;3:CD;", .trim = true, .ok = false, .input = ""},
      {.text = "1:AB;;3:CD;", .trim = true, .ok = true, .input = "ABCD"},
      {.text = "01:AB;", .trim = true, .ok = false, .input = ""},
      {.text = "+1:AB;", .trim = true, .ok = false, .input = ""},
      {.text = " 1 :AB;", .trim = true, .ok = true, .input = "AB"},
      {.text = "1:1:AB;",
       .trim = true,
       .ok = true,
       .input = "AB"},  // each index is checked against the same number
      {.text = "1:2:AB;", .trim = true, .ok = false, .input = ""},
      {.text = " :AB;", .trim = true, .ok = false, .input = ""},
      {.text = "1:AB;2:CD", .trim = true, .ok = true, .input = "AB"},
      {.text = " A B ", .trim = true, .ok = false, .input = ""},
      {.text = "1: AB ;", .trim = true, .ok = true, .input = "AB"},
      {.text = "1: AB ;", .trim = false, .ok = true, .input = " AB "},
      {.text = "1:   ;", .trim = true, .ok = false, .input = ""},
      {.text = "1:   ;", .trim = false, .ok = true, .input = "   "},
      {.text = "1:\t\n\v\f\rAB\r\n;", .trim = true, .ok = true, .input = "AB"},
      {.text = "no separator", .trim = true, .ok = false, .input = ""},
      {.text = ";;;", .trim = true, .ok = false, .input = ""},
      {.text = "1:;2:;", .trim = true, .ok = false, .input = ""},
      {.text = "1:PCode;2:OutAcno;", .trim = true, .ok = true, .input = "PCodeOutAcno"},
      {.text = "PCode:AB;", .trim = true, .ok = false, .input = ""},
      {.text = "", .trim = true, .ok = false, .input = ""},
      // Trimming steps over double-byte characters: the space after a lead byte is its trail.
      {.text = std::string("1: ") + test::kXian + " ;",
       .trim = true,
       .ok = true,
       .input = test::kXian},
      {.text = "1: \xA4 ;", .trim = true, .ok = true, .input = "\xA4 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.trim ? " (trim)" : " (no trim)"));
    std::vector<uint8_t> buffer(kTacInputCapacity, 0xEE);
    // Goes in as the capacity and comes out as the number of bytes written. A failed call leaves
    // it unchanged.
    uint32_t length = kTacInputCapacity;
    EXPECT_EQ(BuildTacInput(c.text, buffer.data(), length, c.trim, Cp950()), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + length), c.input);
    } else {
      EXPECT_EQ(length, kTacInputCapacity);
    }
  }
}

// The capacity is the only bound here: what the TAC command carries is the card layer's limit,
// checked on the final input, so that the validation with the placeholders in the text measures
// against the whole area.
TEST(BuildTacInput, NeverWritesPastTheCapacity) {
  struct Case {
    size_t valueBytes;
    uint32_t capacity;
    bool ok;
  } cases[] = {
      {.valueBytes = 248, .capacity = 255, .ok = true},
      {.valueBytes = 249, .capacity = 255, .ok = true},
      {.valueBytes = 255, .capacity = 255, .ok = true},
      {.valueBytes = 256, .capacity = 255, .ok = false},
      {.valueBytes = 124, .capacity = 255, .ok = true},  // two values of 124 are 248
      {.valueBytes = 4, .capacity = 4, .ok = true},
      {.valueBytes = 5, .capacity = 4, .ok = false},
      {.valueBytes = 1, .capacity = 0, .ok = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.valueBytes << " bytes into " << c.capacity);
    std::string value(c.valueBytes, 'x');
    std::string text = "1:" + value + ";";
    // The row with 124 bytes stands for two fields, which checks that the sum of the values is
    // measured.
    if (c.valueBytes == 124) text += "2:" + value + ";";
    // Eight bytes more than the function is told about. They have to keep their 0xEE whether the
    // call succeeds or fails.
    std::vector<uint8_t> buffer(c.capacity + 8, 0xEE);
    uint32_t length = c.capacity;
    EXPECT_EQ(BuildTacInput(text, buffer.data(), length, true, Cp950()), c.ok);
    for (size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
  }
  // Each value would fit alone, but together they come to 256 bytes.
  std::string twoValues = "1:" + std::string(200, 'x') + ";2:" + std::string(56, 'y') + ";";
  std::vector<uint8_t> buffer(kTacInputCapacity, 0xEE);
  uint32_t length = kTacInputCapacity;
  EXPECT_FALSE(BuildTacInput(twoValues, buffer.data(), length, true, Cp950()));
  uint8_t one[1];
  length = 1;
  // A null buffer is refused even though the length leaves room for the value. The next call has
  // the same length and a real buffer and succeeds, so the null was the reason.
  EXPECT_FALSE(BuildTacInput("1:A;", nullptr, length, true, Cp950()));
  EXPECT_TRUE(BuildTacInput("1:A;", one, length, true, Cp950()));
}

struct FieldsCase {
  std::string text;
  bool ok;
  TacFieldMap fields;
};

TEST(LoadTacFields, KeysFollowTheMostRecentIndex) {
  // A field without a number is stored under the key of the last number seen, and replaces what
  // was there: "1:AB;CD;" leaves only CD under TAC1, where BuildTacInput would keep both values.
  // Before the first number the key is empty. An empty field stores nothing but still counts, so
  // the 3 in "1:AB;;3: CD ;" is accepted and no TAC2 appears.
  const FieldsCase cases[] = {
      {.text = "1:AB;2:CD;", .ok = true, .fields = {{"TAC1", "AB"}, {"TAC2", "CD"}}},
      {.text = "AB;CD;", .ok = true, .fields = {{"", "CD"}}},
      {.text = "1:AB;CD;", .ok = true, .fields = {{"TAC1", "CD"}}},
      {.text = "1:AB;;3: CD ;", .ok = true, .fields = {{"TAC1", "AB"}, {"TAC3", "CD"}}},
      {.text = "1:PCode;2:OutAcno;",
       .ok = true,
       .fields = {{"TAC1", "PCode"}, {"TAC2", "OutAcno"}}},
      {.text = "1:AB;3:CD;", .ok = false, .fields = {}},
      {.text = "1:   ;", .ok = false, .fields = {}},
      {.text = "1:AB", .ok = false, .fields = {}},
      {.text = "", .ok = false, .fields = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TacFieldMap map;
    EXPECT_EQ(LoadTacFields(map, c.text, Cp950()), c.ok);
    // After a failure only the return value is checked, so callers cannot rely on what the map
    // then holds.
    if (c.ok) {
      EXPECT_EQ(map, c.fields);
    }
  }
}

}  // namespace
}  // namespace kolvane::transaction
