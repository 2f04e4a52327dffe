#pragma once
#include <string>
#include <vector>

#include "hex.h"

namespace kolvane::tools {

// The account data file's record: tag 1 issuer bank, tag 2 comment bytes, tags 3, 4, ... one
// account each, then a 0 tag. Values longer than 255 bytes are cut to 255.
Bytes BuildAccountRecord(const std::string& issuerBank, const Bytes& comment,
                         const std::vector<std::string>& accounts);

// Issuer bank "822", a 4-byte comment and two 16-digit accounts.
Bytes DefaultAccountRecord();

}  // namespace kolvane::tools
