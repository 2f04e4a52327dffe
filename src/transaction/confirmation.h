#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "transaction/gentac.h"

namespace kolvane::transaction {

// What the account confirmation dialog shows: the confirmation text (8-bit), the GenTAC fields
// it may refer to, and the text colour (0x00BBGGRR).
struct ConfirmationContent {
  std::string m_strConfirmText;
  TacFieldMap m_mapTacFields;
  uint32_t m_crText = 0x000066FF;
};

// False for an empty text; otherwise stores it with every "OutBankID" replaced by `bankCode`.
bool SetConfirmationText(ConfirmationContent& content, std::string_view text,
                         std::string_view bankCode, const platform::CodePage& cp);

// The HTML table of the confirmation text's rows, as 8-bit text in code page 950.
std::string RenderConfirmationPage(const ConfirmationContent& content);

}  // namespace kolvane::transaction
