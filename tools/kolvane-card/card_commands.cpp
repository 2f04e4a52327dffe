/*
 * Turns one line of text into an action on the virtual card. The line is split at white space;
 * quit, remove, insert and clear act at once, while the fault commands fill a Fault that reaches
 * the card only after its parts have parsed, so a bad line changes nothing there. Errors come back
 * as text for the caller to show.
 */
#include "card_commands.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace kolvane::tools {

namespace {

// from_chars is content with a leading number, so p == end is needed to refuse "12x". value may
// have changed even when the result is false.
bool ParseNumber(const std::string& text, int base, unsigned long max, unsigned long& value) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value, base);
  return !text.empty() && ec == std::errc() && p == end && value <= max;
}

// Words after the command name: CMD, then `argCount` arguments, then an optional "once".
bool ParseFault(const std::vector<std::string>& words, size_t argCount, Fault& fault,
                std::string& error) {
  // With argCount 1 this is three words, or four if the last is "once"; any other fourth word is
  // an error.
  size_t needed = 2 + argCount;
  bool once = words.size() == needed + 1 && words.back() == "once";
  if (words.size() != needed && !once) {
    error = "wrong number of arguments";
    return false;
  }
  std::optional<CommandSelector> selector = CommandSelector::Parse(words[1]);
  if (!selector) {
    error = "unknown command name: " + words[1];
    return false;
  }
  fault.command = *selector;
  fault.once = once;
  return true;
}

}  // namespace

CommandOutcome RunCardCommand(VirtualCard& card, const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return CommandOutcome::kDone;
  const std::string& name = words[0];
  // With extra words these names match nothing further down either, so "remove now" ends as an
  // unknown control.
  if (words.size() == 1) {
    if (name == "quit") return CommandOutcome::kQuit;
    if (name == "remove") {
      card.Remove();
      return CommandOutcome::kDone;
    }
    if (name == "insert") {
      card.Insert();
      return CommandOutcome::kDone;
    }
    if (name == "clear") {
      card.ClearFaults();
      return CommandOutcome::kDone;
    }
  }
  Fault fault;
  unsigned long number = 0;
  if (name == "fault") {
    if (!ParseFault(words, 1, fault, error)) return CommandOutcome::kError;
    // ParseFault has checked the word count, so words[2] exists. The length test refuses "90",
    // which is a valid number but not a full status word.
    if (!ParseNumber(words[2], 16, 0xFFFF, number) || words[2].size() != 4) {
      error = "status word must be 4 hex digits";
      return CommandOutcome::kError;
    }
    fault.status = static_cast<uint16_t>(number);
  } else if (name == "data") {
    if (!ParseFault(words, 1, fault, error)) return CommandOutcome::kError;
    // The line was split at spaces, so the hex must be one word: "12 34" already failed on the
    // word count.
    fault.data = ParseHex(words[2]);
    if (!fault.data) {
      error = "data must be hex";
      return CommandOutcome::kError;
    }
  } else if (name == "cut") {
    if (!ParseFault(words, 1, fault, error)) return CommandOutcome::kError;
    if (!ParseNumber(words[2], 10, 0xFFFF, number)) {
      error = "byte count must be a decimal number";
      return CommandOutcome::kError;
    }
    fault.cutTo = number;
  } else if (name == "pull-on") {
    if (!ParseFault(words, 0, fault, error)) return CommandOutcome::kError;
    fault.pull = true;
  } else {
    error = "unknown control: " + name;
    return CommandOutcome::kError;
  }
  card.AddFault(std::move(fault));
  return CommandOutcome::kDone;
}

}  // namespace kolvane::tools
