// The GenTAC text: the TAC input in both modes, and the field map.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "transaction/gentac.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte is the capacity the caller offers, the rest the text.
  const uint32_t capacity = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto& cp = fuzz::Cp950();

  for (bool trim : {true, false}) {
    // A guard byte past the capacity shows any write beyond it.
    uint8_t buffer[transaction::kTacInputCapacity + 1];
    buffer[capacity] = 0xA5;
    uint32_t length = capacity;
    const bool ok = transaction::BuildTacInput(text, buffer, length, trim, cp);
    KOLVANE_FUZZ_CHECK(buffer[capacity] == 0xA5);
    if (ok) {
      KOLVANE_FUZZ_CHECK(length > 0 && length <= capacity);
      KOLVANE_FUZZ_CHECK(length <= text.size());
    } else {
      KOLVANE_FUZZ_CHECK(length == capacity);
    }
  }

  transaction::TacFieldMap fields;
  if (transaction::LoadTacFields(fields, text, cp)) KOLVANE_FUZZ_CHECK(!fields.empty());
  for (const auto& [key, value] : fields) KOLVANE_FUZZ_CHECK(!value.empty());
  return 0;
}
