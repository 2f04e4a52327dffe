#pragma once
#include "hex.h"

namespace kolvane::tools {

// The virtual card's TAC: the first 8 bytes of HMAC-SHA256(cardKey, data), where data is exactly
// the command data the card received (without the trailing Le). Tests recompute it to check the
// bytes a component sent.
Bytes ComputeTac(const Bytes& cardKey, const Bytes& data);

}  // namespace kolvane::tools
