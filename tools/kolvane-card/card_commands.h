#pragma once
#include <string>

#include "virtual_card.h"

namespace kolvane::tools {

enum class CommandOutcome { kDone, kQuit, kError };

// One control line of the command-line card: remove, insert, fault CMD SW [once],
// data CMD HEX [once], cut CMD N [once], pull-on CMD [once], clear, quit.
CommandOutcome RunCardCommand(VirtualCard& card, const std::string& line, std::string& error);

}  // namespace kolvane::tools
