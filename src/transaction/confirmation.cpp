/*
 * Turns a confirmation text into an HTML table whose values may come from the GenTAC fields.
 * SetConfirmationText stores the text with the bank code filled in; RenderConfirmationPage later
 * cuts it into segments and feeds them in order to a PageBuilder. There the segment that ";" ends
 * is a code closing the row, and those before it set the label and value, which carry over to
 * later rows.
 */
#include "transaction/confirmation.h"

#include "base/hex.h"
#include "base/markup_text.h"
#include "platform/text_scan.h"
#include "transaction/amount.h"
#include "transaction/placeholder.h"

namespace kolvane::transaction {
namespace {

// The face name 新細明體 in code page 950.
constexpr std::string_view kFaceName = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The rows of a confirmation text; a row without its own label or value keeps the current one.
class PageBuilder {
 public:
  explicit PageBuilder(const ConfirmationContent& content)
      : m_content(content),
        m_cellStart("<FONT face=\"" + std::string(kFaceName) +
                    "\" size=2 color=" + base::ColorRefToHex(content.m_crText) + ">") {}

  void Segment(std::string_view segment, char separator) {
    if (separator == ';') return EndRow(segment);
    // Empty segments are not counted, so in "A::TAC4:N;" the value is still TAC4.
    if (segment.empty()) return;
    if (m_colonSegments == 0) m_label = segment;
    if (m_colonSegments == 1) {
      m_value = platform::TrimWhiteSpace(segment, nullptr);
      m_valueShown = false;
    }
    ++m_colonSegments;
  }

  std::string Finish() { return m_page + "</TABLE></FONT>"; }

 private:
  void EndRow(std::string_view segment) {
    m_colonSegments = 0;
    std::string code = Upper(platform::TrimWhiteSpace(segment, nullptr));
    // A blank code adds no row, but the label and value just read stay for the next one.
    if (code.empty()) return;
    // A kept value is looked up only once: after that it may hold a field's text, which could
    // itself match a key such as "TAC1".
    if (!m_valueShown) LookUpValue(code);
    m_valueShown = true;
    m_page += "<TR><TD width=100>" + Cell(m_label) + "</TD><TD>" + Cell(m_value) + "</TD></TR>";
  }

  void LookUpValue(const std::string& code) {
    auto field = m_content.m_mapTacFields.find(m_value);
    if (field == m_content.m_mapTacFields.end() || field->second.empty()) return;
    if (code != "N") {
      m_value = field->second;
      return;
    }
    // An invalid amount leaves the value as it was (and the last error set).
    std::string amount;
    // With "Amount:TAC4:N;" and TAC4 holding "123456", the value becomes "1,234.56".
    if (FormatAmount(field->second, amount) > 0) m_value = amount;
  }

  std::string Cell(std::string_view text) const {
    return m_cellStart + base::MarkupEscaped(text) + "</FONT>";
  }

  // Held by reference, so the content must outlive the builder.
  const ConfirmationContent& m_content;
  const std::string m_cellStart;
  std::string m_page = "<TABLE>";
  std::string m_label;
  std::string m_value;
  bool m_valueShown = false;
  int m_colonSegments = 0;
};

}  // namespace

bool SetConfirmationText(ConfirmationContent& content, std::string_view text,
                         std::string_view bankCode, const platform::CodePage& cp) {
  if (text.empty()) return false;
  std::string replaced(text);
  ReplacePlaceholder(replaced, "OutBankID", bankCode, cp);
  content.m_strConfirmText = std::move(replaced);
  return true;
}

std::string RenderConfirmationPage(const ConfirmationContent& content) {
  PageBuilder builder(content);
  platform::ForEachSegment(content.m_strConfirmText, [&](std::string_view segment, char separator) {
    builder.Segment(segment, separator);
  });
  return builder.Finish();
}

}  // namespace kolvane::transaction
