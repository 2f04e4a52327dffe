// A page's origin against the allowed ones.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/origin.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The first entry is arbitrary and may be malformed, so even an origin equal to it must be
  // refused unless it is well formed.
  std::vector<std::string> allowed{in.ConsumeRandomLengthString(64), "https://bank.example"};
  const std::string origin = in.ConsumeRemainingBytesAsString();
  const bool isOrigin = platform::IsOrigin(origin);
  const bool ok = platform::OriginAllowed(origin, allowed);
  // Holds one way only: a well-formed origin may still be missing from the list.
  if (ok) KOLVANE_FUZZ_CHECK(isOrigin);
  return 0;
}
