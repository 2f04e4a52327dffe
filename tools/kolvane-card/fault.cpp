/*
 * Decides whether a command APDU is one that a selector names, and turns command names into
 * selectors.
 */
#include "fault.h"

#include <array>
#include <utility>

namespace kolvane::tools {

bool CommandSelector::Matches(const Bytes& apdu) const {
  if (apdu.size() < 2 || apdu[1] != ins) return false;
  // A selector without P1 takes any P1; the two SELECT forms share INS A4 and need it to be told
  // apart.
  return !p1 || (apdu.size() >= 3 && apdu[2] == *p1);
}

std::optional<CommandSelector> CommandSelector::Parse(std::string_view name) {
  static const std::array<std::pair<std::string_view, CommandSelector>, 5> kNames = {{
      {"select-app", {0xA4, 0x04}},
      {"select-ef", {0xA4, 0x02}},
      {"read-record", {0xB2, std::nullopt}},
      {"verify", {0x20, std::nullopt}},
      {"tac", {0xE2, std::nullopt}},
  }};
  for (const auto& [known, selector] : kNames) {
    if (name == known) return selector;
  }
  std::optional<Bytes> ins = ParseHex(name);
  // The test on name.size() is needed as well, since ParseHex skips spaces and would read " B2" as
  // one byte.
  if (!ins || ins->size() != 1 || name.size() != 2) return std::nullopt;
  return CommandSelector{(*ins)[0], std::nullopt};
}

}  // namespace kolvane::tools
