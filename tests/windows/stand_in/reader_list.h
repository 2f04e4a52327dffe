#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kolvane::stand_in {

// One reader offered to the PC/SC caller, and the loopback port its card program connects to.
struct ReaderPort {
  std::string name;
  uint16_t port;
};

// "NAME=PORT;NAME2=PORT2", in that order. A pair without a name, with a port that is not a
// number from 1 to 65535, or with a name already listed is left out.
std::vector<ReaderPort> ParseReaderList(const std::string& text);

}  // namespace kolvane::stand_in
