// The amount as the confirmation page shows it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "transaction/amount.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view amount(reinterpret_cast<const char*>(data), size);
  std::string out = "unchanged";
  const int written = transaction::FormatAmount(amount, out);
  if (written == 0) {
    KOLVANE_FUZZ_CHECK(out == "unchanged");
    return 0;
  }
  KOLVANE_FUZZ_CHECK(static_cast<size_t>(written) == out.size() + 1);
  // Digits grouped by three, a point and two decimals.
  KOLVANE_FUZZ_CHECK(out.size() >= 4 && out[out.size() - 3] == '.');
  for (size_t i = 0; i + 3 < out.size(); ++i) {
    const size_t fromPoint = out.size() - 3 - i;
    KOLVANE_FUZZ_CHECK(fromPoint % 4 == 0 ? out[i] == ',' : (out[i] >= '0' && out[i] <= '9'));
  }
  return 0;
}
