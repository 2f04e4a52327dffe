#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "hex.h"

namespace kolvane::tools {

// Which commands a fault applies to: an INS byte, and for SELECT also P1.
struct CommandSelector {
  uint8_t ins = 0;
  std::optional<uint8_t> p1;

  bool Matches(const Bytes& apdu) const;
  // "select-app", "select-ef", "read-record", "verify", "tac", or an INS in hex ("B2").
  static std::optional<CommandSelector> Parse(std::string_view name);
};

// How the card misbehaves on a command. The first fault that matches a command applies.
struct Fault {
  CommandSelector command;
  // Refuse with this status word; the command is not carried out (unless data is also set).
  std::optional<uint16_t> status;
  // The command is carried out, then its response data are replaced by these.
  std::optional<Bytes> data;
  // Only the first so many bytes of the response APDU are sent.
  std::optional<size_t> cutTo;
  // The card is pulled when the command arrives: no answer, the connection closes.
  bool pull = false;
  // Forgotten after it applied once.
  bool once = false;
  // This many matching commands are carried out as usual before the fault applies (the second
  // VERIFY of an operation, say).
  size_t skip = 0;
};

}  // namespace kolvane::tools
