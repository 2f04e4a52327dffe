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
  const InputCase cases[] = {
      {"1:AB;2:CD;", true, true, "ABCD"},
      {"AB;CD;", true, true, "ABCD"},
      {"1:AB;3:CD;", true, false, ""},
      {"1:AB;;3:CD;", true, true, "ABCD"},
      {"01:AB;", true, false, ""},
      {"+1:AB;", true, false, ""},
      {" 1 :AB;", true, true, "AB"},
      {"1:1:AB;", true, true, "AB"},  // each index is checked against the same number
      {"1:2:AB;", true, false, ""},
      {" :AB;", true, false, ""},
      {"1:AB;2:CD", true, true, "AB"},
      {" A B ", true, false, ""},
      {"1: AB ;", true, true, "AB"},
      {"1: AB ;", false, true, " AB "},
      {"1:   ;", true, false, ""},
      {"1:   ;", false, true, "   "},
      {"1:\t\n\v\f\rAB\r\n;", true, true, "AB"},
      {"no separator", true, false, ""},
      {";;;", true, false, ""},
      {"1:;2:;", true, false, ""},
      {"1:PCode;2:OutAcno;", true, true, "PCodeOutAcno"},
      {"PCode:AB;", true, false, ""},
      {"", true, false, ""},
      // Trimming steps over double-byte characters: the space after a lead byte is its trail.
      {std::string("1: ") + test::kXian + " ;", true, true, test::kXian},
      {"1: \xA4 ;", true, true, "\xA4 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.trim ? " (trim)" : " (no trim)"));
    std::vector<uint8_t> buffer(kTacInputCapacity, 0xEE);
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
      {248, 255, true},  {249, 255, true}, {255, 255, true},
      {256, 255, false}, {124, 255, true},  // two values of 124 are 248
      {4, 4, true},      {5, 4, false},    {1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.valueBytes << " bytes into " << c.capacity);
    std::string value(c.valueBytes, 'x');
    std::string text = "1:" + value + ";";
    if (c.valueBytes == 124) text += "2:" + value + ";";
    std::vector<uint8_t> buffer(c.capacity + 8, 0xEE);
    uint32_t length = c.capacity;
    EXPECT_EQ(BuildTacInput(text, buffer.data(), length, true, Cp950()), c.ok);
    for (size_t i = c.capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
  }
  std::string twoValues = "1:" + std::string(200, 'x') + ";2:" + std::string(56, 'y') + ";";
  std::vector<uint8_t> buffer(kTacInputCapacity, 0xEE);
  uint32_t length = kTacInputCapacity;
  EXPECT_FALSE(BuildTacInput(twoValues, buffer.data(), length, true, Cp950()));
  uint8_t one[1];
  length = 1;
  EXPECT_FALSE(BuildTacInput("1:A;", nullptr, length, true, Cp950()));
  EXPECT_TRUE(BuildTacInput("1:A;", one, length, true, Cp950()));
}

struct FieldsCase {
  std::string text;
  bool ok;
  TacFieldMap fields;
};

TEST(LoadTacFields, KeysFollowTheMostRecentIndex) {
  const FieldsCase cases[] = {
      {"1:AB;2:CD;", true, {{"TAC1", "AB"}, {"TAC2", "CD"}}},
      {"AB;CD;", true, {{"", "CD"}}},
      {"1:AB;CD;", true, {{"TAC1", "CD"}}},
      {"1:AB;;3: CD ;", true, {{"TAC1", "AB"}, {"TAC3", "CD"}}},
      {"1:PCode;2:OutAcno;", true, {{"TAC1", "PCode"}, {"TAC2", "OutAcno"}}},
      {"1:AB;3:CD;", false, {}},
      {"1:   ;", false, {}},
      {"1:AB", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TacFieldMap map;
    EXPECT_EQ(LoadTacFields(map, c.text, Cp950()), c.ok);
    if (c.ok) {
      EXPECT_EQ(map, c.fields);
    }
  }
}

}  // namespace
}  // namespace kolvane::transaction
