// The TAC command's response: two length-prefixed items read within the bytes that arrived.
#include <cstdint>
#include <span>

#include "card/card_commands.h"
#include "fuzz_support.h"

using namespace kolvane;

namespace {

// An empty part passes wherever it points. Otherwise both ends are compared, so a part that starts
// within the response but runs past its last byte fails.
bool Inside(std::span<const uint8_t> part, std::span<const uint8_t> whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> response(data, size);
  const card::TacResponse r = card::ReadTacResponse(response);
  KOLVANE_FUZZ_CHECK(Inside(r.serialNumber, response) && Inside(r.tac, response));
  KOLVANE_FUZZ_CHECK(r.hasSerialNumber || r.serialNumber.empty());
  KOLVANE_FUZZ_CHECK(r.hasTac || r.tac.empty());
  // The serial number comes first, so a TAC can be present only after one.
  KOLVANE_FUZZ_CHECK(!r.hasTac || r.hasSerialNumber);
  return 0;
}
