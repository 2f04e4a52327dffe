// The replacement of a placeholder in an 8-bit page text, stepping over double-byte characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "transaction/placeholder.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string placeholder = in.ConsumeRandomLengthString(16);
  const std::string replacement = in.ConsumeRandomLengthString(32);
  std::string text = in.ConsumeRemainingBytesAsString();
  const auto& cp = fuzz::Cp950();

  const bool contains = transaction::ContainsPlaceholder(text, placeholder, cp);
  const size_t first = transaction::FindPlaceholder(text, placeholder, 0, cp);
  KOLVANE_FUZZ_CHECK(contains == (first != std::string::npos));
  // The position found must hold the placeholder's exact bytes.
  if (first != std::string::npos)
    KOLVANE_FUZZ_CHECK(text.compare(first, placeholder.size(), placeholder) == 0);

  // ReplacePlaceholder edits the text in place, so the old length has to be kept for the check
  // below.
  const std::string before = text;
  const size_t count = transaction::ReplacePlaceholder(text, placeholder, replacement, cp);
  KOLVANE_FUZZ_CHECK(contains == (count > 0));
  // Sums on both sides avoid an unsigned difference below zero when the replacement is shorter.
  // Two 3-byte placeholders replaced by 1 byte in a 10-byte text leave 6: 6 + 6 = 10 + 2.
  KOLVANE_FUZZ_CHECK(text.size() + count * placeholder.size() ==
                     before.size() + count * replacement.size());
  return 0;
}
