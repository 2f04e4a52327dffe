/*
 * Checks how a confirmation text and a map of TAC fields become the HTML table shown to the user.
 * The text is a run of entries of the form label:field:code, each ended by a semicolon.
 * SetConfirmationText stores the text with the bank code filled in, and RenderConfirmationPage
 * then looks the fields up and writes one row for each complete entry. Most expected pages come
 * from the Page helper, and one is spelled out in full.
 */
#include "transaction/confirmation.h"

#include <gtest/gtest.h>

#include <vector>

#include "cp950.h"
#include "platform/last_error.h"

namespace kolvane::transaction {
namespace {

using test::Cp950;

// 新細明體 in code page 950.
const std::string kFace = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";

// Builds the expected page from finished cell texts. It escapes nothing, so callers pass markup
// characters already escaped.
std::string Page(const std::vector<std::pair<std::string, std::string>>& rows,
                 const std::string& colour = "#FF6600") {
  auto cell = [&](const std::string& text) {
    return "<FONT face=\"" + kFace + "\" size=2 color=" + colour + ">" + text + "</FONT>";
  };
  std::string page = "<TABLE>";
  for (const auto& [label, value] : rows)
    page += "<TR><TD width=100>" + cell(label) + "</TD><TD>" + cell(value) + "</TD></TR>";
  // The last closing FONT tag has no opening one, but it belongs to the exact text that the
  // renderer writes.
  return page + "</TABLE></FONT>";
}

// Spelled out without Page(), so that a mistake in the helper cannot hide the same mistake in the
// renderer.
TEST(RenderConfirmationPage, WritesTheExactTableText) {
  ConfirmationContent content;
  content.m_strConfirmText = "Amount:TAC3:N;";
  content.m_mapTacFields = {{"TAC3", "100000"}};
  EXPECT_EQ(RenderConfirmationPage(content),
            "<TABLE><TR><TD width=100><FONT face=\"" + kFace +
                "\" size=2 color=#FF6600>Amount</FONT></TD><TD><FONT face=\"" + kFace +
                "\" size=2 color=#FF6600>1,000.00</FONT></TD></TR></TABLE></FONT>");
}

struct PageCase {
  const char* name;
  std::string text;
  TacFieldMap fields;
  std::vector<std::pair<std::string, std::string>> rows;
};

TEST(RenderConfirmationPage, RowsFollowTheConfirmationText) {
  const TacFieldMap amount = {{"TAC3", "100000"}};
  // Code N formats the value as an amount and S shows it as it is, in either case of the letter.
  // When the lookup or the formatting gives nothing, the field's name is shown instead. An entry
  // with an empty code gives no row. In "Amount:TAC3:N;Fee:N;" the second entry names no field, so
  // it repeats the value before it, 1,000.00. Spaces are trimmed from field and code but kept in
  // the label.
  const PageCase cases[] = {
      {.name = "amount",
       .text = "Amount:TAC3:N;",
       .fields = amount,
       .rows = {{"Amount", "1,000.00"}}},
      {.name = "lower-case code",
       .text = "Amount:TAC3:n;",
       .fields = amount,
       .rows = {{"Amount", "1,000.00"}}},
      {.name = "code S",
       .text = "Amount:TAC3:S;",
       .fields = amount,
       .rows = {{"Amount", "100000"}}},
      {.name = "invalid amount",
       .text = "Amount:TAC3:N;",
       .fields = {{"TAC3", "12A3"}},
       .rows = {{"Amount", "TAC3"}}},
      {.name = "no such field",
       .text = "Amount:TAC4:N;",
       .fields = amount,
       .rows = {{"Amount", "TAC4"}}},
      {.name = "empty field",
       .text = "Amount:TAC3:N;",
       .fields = {{"TAC3", ""}},
       .rows = {{"Amount", "TAC3"}}},
      {.name = "no separator", .text = "Amount TAC3 N", .fields = amount, .rows = {}},
      {.name = "empty code",
       .text = "Amount:TAC3:;Fee:TAC3:S;",
       .fields = amount,
       .rows = {{"Fee", "100000"}}},
      {.name = "value kept without lookup",
       .text = "Amount:TAC3:N;Fee:N;",
       .fields = amount,
       .rows = {{"Amount", "1,000.00"}, {"Fee", "1,000.00"}}},
      {.name = "padded code and value",
       .text = "Amount: TAC3 : n ;",
       .fields = amount,
       .rows = {{"Amount", "1,000.00"}}},
      {.name = "label kept as written",
       .text = " Amount ::TAC3:S;",
       .fields = amount,
       .rows = {{" Amount ", "100000"}}},
      {.name = "further colon segments ignored",
       .text = "A:B:C:S;",
       .fields = {},
       .rows = {{"A", "B"}}},
      {.name = "text after the last separator",
       .text = "A:B:S;C:D",
       .fields = {},
       .rows = {{"A", "B"}}},
      {.name = "markup is text",
       .text = "<b>&\":x<y>:S;",
       .fields = {},
       .rows = {{"&lt;b&gt;&amp;&quot;", "x&lt;y&gt;"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConfirmationContent content;
    content.m_strConfirmText = c.text;
    content.m_mapTacFields = c.fields;
    EXPECT_EQ(RenderConfirmationPage(content), Page(c.rows));
  }
}

TEST(RenderConfirmationPage, InvalidAmountLeavesTheParameterError) {
  ConfirmationContent content;
  content.m_strConfirmText = "Amount:TAC3:N;";
  content.m_mapTacFields = {{"TAC3", "1.2.3"}};
  // Cleared first, so the code checked below can only come from the rendering. The row is still
  // written, and the error stays behind for the caller.
  platform::SetLastError(0);
  EXPECT_EQ(RenderConfirmationPage(content), Page({{"Amount", "TAC3"}}));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
}

TEST(RenderConfirmationPage, ColourIsWrittenRedGreenBlue) {
  ConfirmationContent content;
  content.m_strConfirmText = "A:B:S;";
  // The lowest byte is red: 0x00123456 has red 56, green 34 and blue 12, written as #563412.
  content.m_crText = 0x00123456;
  EXPECT_EQ(RenderConfirmationPage(content), Page({{"A", "B"}}, "#563412"));
}

TEST(SetConfirmationText, ReplacesTheBankPlaceholder) {
  struct Case {
    std::string text;
    bool ok;
    std::string stored;
  } cases[] = {
      {.text = "Bank:OutBankID:S;", .ok = true, .stored = "Bank:822:S;"},
      {.text = "OutBankIDOutBankID", .ok = true, .stored = "822822"},
      {.text = "No placeholder", .ok = true, .stored = "No placeholder"},
      {.text = "", .ok = false, .stored = "before"},
  };
  // Each occurrence of OutBankID is replaced, also two in direct succession. An empty text is
  // refused and leaves the stored text alone, which the value "before" shows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ConfirmationContent content;
    content.m_strConfirmText = "before";
    EXPECT_EQ(SetConfirmationText(content, c.text, "822", Cp950()), c.ok);
    EXPECT_EQ(content.m_strConfirmText, c.stored);
  }
  ConfirmationContent content;
  ASSERT_TRUE(SetConfirmationText(content, "Bank:OutBankID:S;", "822", Cp950()));
  // The replaced text now has 822 where a field name would stand. No field is called that, so the
  // name itself is shown, which is the bank code wanted.
  content.m_mapTacFields = {{"TAC1", "999"}};
  EXPECT_EQ(RenderConfirmationPage(content), Page({{"Bank", "822"}}));
}

}  // namespace
}  // namespace kolvane::transaction
