// The confirmation text, with the GenTAC fields it refers to, and the page rendered from both.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "transaction/confirmation.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  transaction::ConfirmationContent content;
  content.m_crText = in.ConsumeIntegral<uint32_t>();
  const std::string bankCode = in.ConsumeRandomLengthString(8);
  const std::string gentac = in.ConsumeRandomLengthString(512);
  // Takes all that is left, so it must come after the bounded fields.
  const std::string text = in.ConsumeRemainingBytesAsString();
  const auto& cp = fuzz::Cp950();

  // The result is ignored on purpose: a text may refer to fields that were not loaded.
  transaction::LoadTacFields(content.m_mapTacFields, gentac, cp);
  if (!transaction::SetConfirmationText(content, text, bankCode, cp)) {
    KOLVANE_FUZZ_CHECK(text.empty());
    return 0;
  }
  const std::string page = transaction::RenderConfirmationPage(content);
  // The closing tags are 8 + 7 = 15 characters. The size is checked first because a shorter page
  // would make the start position wrap around.
  KOLVANE_FUZZ_CHECK(page.size() >= 15 &&
                     page.compare(page.size() - 15, 15, "</TABLE></FONT>") == 0);
  return 0;
}
