#pragma once
#include <cstdint>
#include <string>

namespace kolvane {

// The user-facing message of a component result code, or empty when the code has none of its
// own (the caller then asks the system message table).
std::u16string ComponentErrorMessage(uint32_t code);

}  // namespace kolvane
