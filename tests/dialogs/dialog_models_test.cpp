/*
 * Checks the data behind the dialogs without opening a window: list order and choice, the mapping
 * of label style bits to text drawing flags, template sizes, unit conversion and prompt texts.
 * Each test feeds literal inputs to plain functions or to a ChoiceList and compares the answers
 * with literals, so the tests share no state. The parts meet in the last test, where base units go
 * into a prompt label and the label's style goes on to ColorLabelFormat.
 */
#include <gtest/gtest.h>

#include "dialogs/choice_list.h"
#include "dialogs/color_label.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dialog_units.h"
#include "dialogs/prompt_labels.h"

namespace kolvane::dialogs {
namespace {

using Texts = std::vector<std::string>;

// Sorting ignores case and keeps names that tie in the order given, as "reader a" and "READER A"
// show. Chosen() maps the selected row back to the caller's own list: {"Reader B", "Reader A"}
// shows A in row 0 but yields 1. Taking the row for the index would pick the wrong reader.
TEST(ChoiceList, ReadersSortedFirstPreselectedIndexAsGiven) {
  struct Case {
    Texts given;
    Texts shown;
    size_t chosen;  // index into `given` of the preselected item
  };
  const Case cases[] = {
      {.given = {"Reader B", "Reader A"}, .shown = {"Reader A", "Reader B"}, .chosen = 1},
      {.given = {"reader a", "Reader B", "READER A"},
       .shown = {"reader a", "READER A", "Reader B"},
       .chosen = 0},
      {.given = {"Zeta 0", "alpha 1"}, .shown = {"alpha 1", "Zeta 0"}, .chosen = 1},
      {.given = {"讀卡機 乙", "ACS 01 00", "讀卡機 甲"},
       .shown = {"ACS 01 00", "讀卡機 乙", "讀卡機 甲"},
       .chosen = 1},
  };
  for (const auto& c : cases) {
    ChoiceList list = ChoiceList::Sorted(c.given);
    EXPECT_EQ(list.ShownTexts(), c.shown);
    EXPECT_EQ(list.Selection(), 0u);
    EXPECT_EQ(list.Chosen(), c.chosen);
  }
}

TEST(ChoiceList, AccountsInCardOrder) {
  ChoiceList list = ChoiceList::InOrder({"2222", "1111"});
  EXPECT_EQ(list.ShownTexts(), (Texts{"2222", "1111"}));
  EXPECT_EQ(list.Chosen(), 0u);
  // Find gives the row that Select expects, and nothing when the text is absent, so the result may
  // be dereferenced only for a text known to be listed.
  list.Select(*list.Find("1111"));
  EXPECT_EQ(list.Chosen(), 1u);
  list.Select(7);  // out of range: unchanged
  EXPECT_EQ(list.Chosen(), 1u);
}

// With no row to select, Chosen() is empty rather than 0, so a caller must test it before indexing
// its list.
TEST(ChoiceList, EmptyListChoosesNothing) {
  EXPECT_FALSE(ChoiceList::InOrder({}).Chosen());
  EXPECT_FALSE(ChoiceList::Sorted({}).Chosen());
  EXPECT_FALSE(ChoiceList::Sorted({"a"}).Find("b"));
}

TEST(ColorLabel, FormatFromStyleBits) {
  namespace dt = draw_text;
  struct Case {
    uint32_t style;
    uint32_t format;
  };
  // Word breaking stays only while no mask bit is set: 0x80 lies outside the mask and keeps it,
  // 0x200 lies inside and loses it.
  const Case cases[] = {
      {.style = 0x50000000, .format = dt::kWordBreak},
      {.style = 0x50000001, .format = dt::kCenter | dt::kWordBreak},
      {.style = 0x2, .format = dt::kRight | dt::kWordBreak},
      {.style = 0x200, .format = dt::kVCenter | dt::kSingleLine},
      {.style = 0x80, .format = dt::kNoPrefix | dt::kWordBreak},
      {.style = 0x4000, .format = dt::kWordEllipsis | dt::kEndEllipsis},
      {.style = 0x8000, .format = dt::kWordEllipsis | dt::kPathEllipsis},
      {.style = 0xC000, .format = dt::kWordEllipsis | dt::kEndEllipsis | dt::kPathEllipsis},
      {.style = 0x4, .format = 0},  // a bit of the mask 0xC20C alone still drops word breaking
      {.style = 0x8, .format = 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorLabelFormat(c.style), c.format) << c.style;
}

TEST(DialogTemplates, SizesFontsAndKeypad) {
  struct Case {
    const DialogTemplate& t;
    int id, cx, cy;
    std::string_view font;
  };
  const Case cases[] = {
      {.t = ReaderSelectTemplate(), .id = 103, .cx = 227, .cy = 69, .font = "新細明體"},
      {.t = PinEntryTemplate(), .id = 104, .cx = 187, .cy = 102, .font = "細明體"},
      {.t = AccountConfirmTemplate(), .id = 202, .cx = 277, .cy = 194, .font = "新細明體"},
      {.t = CardPromptTemplate(), .id = 255, .cx = 218, .cy = 73, .font = "細明體"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.id, c.id);
    EXPECT_EQ(c.t.cx, c.cx);
    EXPECT_EQ(c.t.cy, c.cy);
    EXPECT_EQ(c.t.fontFace, c.font);
    EXPECT_EQ(c.t.style, 0x800000C0u);
    ASSERT_NE(c.t.Find(kIdCancel), nullptr);
    const ControlTemplate* placeholder = c.t.Find(kIdPlaceholder);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->style, 0x40020000u);
  }
  for (int id = 1002; id <= 1010; ++id) {
    const ControlTemplate* key = PinEntryTemplate().Find(id);
    ASSERT_NE(key, nullptr);
    // The keys stand 16 units apart: 1002 at 14, 1010 at 14 + 16 * 8 = 142, and the zero key one
    // step further at 158.
    EXPECT_EQ(key->x, 14 + 16 * (id - 1002));
    EXPECT_EQ(key->y, 38);
  }
  EXPECT_EQ(PinEntryTemplate().Find(kIdZeroKey)->x, 158);
}

TEST(DialogUnits, BaseUnitsAndMapping) {
  // A 12-pixel font whose 52 sample letters measure 312 pixels: 6 x 12.
  BaseUnits u = BaseUnitsFromMetrics(312, 12);
  EXPECT_EQ(u.x, 6);
  EXPECT_EQ(u.y, 12);
  EXPECT_EQ(BaseUnitsFromMetrics(338, 16).x, 7);  // 338/26 = 13 -> (13+1)/2
  // Horizontal units are quarters of u.x, vertical ones eighths of u.y, with halves rounded up:
  // 227 * 6 / 4 = 340.5 gives 341 and 69 * 12 / 8 = 103.5 gives 104.
  EXPECT_EQ(DialogUnitsToPixels(227, 69, 50, 14, u), (PixelRect{341, 104, 75, 21}));
}

TEST(PromptLabels, PositionsTextsAndColours) {
  BaseUnits u{6, 12};
  EXPECT_EQ(ReaderPromptLabel(u).rect, (PixelRect{11, 42, 86, 12}));
  EXPECT_EQ(ReaderPromptLabel(u).text, "請選擇讀卡機：");
  // An empty prompt selects the built-in text.
  EXPECT_EQ(PinPromptLabel("").text, "請輸入晶片金融卡密碼:");
  EXPECT_EQ(PinPromptLabel("").rect, (PixelRect{23, 35, 150, 25}));
  EXPECT_EQ(AccountPromptLabel(0x00FF0000).color, 0x00FF0000u);
  EXPECT_EQ(AccountPromptLabel(0).rect, (PixelRect{28, 38, 100, 25}));

  PromptLabel reinsert = CardPromptLabel({CardPromptKind::Reinsert, ""});
  EXPECT_EQ(reinsert.text, "為加強網路交易安全，請重新插入晶片金融卡");
  EXPECT_EQ(reinsert.rect, (PixelRect{15, 55, 280, 25}));
  EXPECT_TRUE(ColorLabelFormat(reinsert.style) & draw_text::kCenter);
  PromptLabel notice = CardPromptLabel({CardPromptKind::Notice, ""});
  EXPECT_EQ(notice.text, "為加強網路交易安全，請您重新插入晶片金融卡");
  EXPECT_EQ(notice.rect.left, 33);
  EXPECT_FALSE(ColorLabelFormat(notice.style) & draw_text::kCenter);
  // A text of the caller's own replaces the default of either kind shown above.
  EXPECT_EQ(CardPromptLabel({CardPromptKind::Reinsert, "請插入晶片金融卡"}).text,
            "請插入晶片金融卡");
  EXPECT_EQ(notice.color, 0x000066FFu);
}

}  // namespace
}  // namespace kolvane::dialogs
