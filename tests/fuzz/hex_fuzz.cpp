// Hex text as pages and settings give it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/hex.h"
#include "fuzz_support.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t count = in.ConsumeIntegralInRange<size_t>(0, 300);
  const std::string text = in.ConsumeRemainingBytesAsString();
  // Exactly `count` bytes, so that the sanitizer sees any write past them.
  std::vector<uint8_t> bytes(count, 0xA5);
  if (!base::HexToBytes(text, count ? bytes.data() : nullptr, count)) return 0;
  KOLVANE_FUZZ_CHECK(text.size() >= 2 * count);
  const std::string hex = base::BytesToHex(bytes.data(), count);
  KOLVANE_FUZZ_CHECK(hex.size() == 2 * count);
  for (size_t i = 0; i < hex.size(); ++i)
    KOLVANE_FUZZ_CHECK(std::toupper(static_cast<unsigned char>(text[i])) == hex[i]);
  return 0;
}
