/*
 * Shows what a GenTAC text turns into: the bytes the TAC is computed over, or its separate fields.
 * RunGentac checks the arguments, then loads the code page, converts the text with it and hands it
 * to PrintInput or PrintFields. When card values are given, PrintInput replaces the two
 * placeholders before it builds the input, and shows as many bytes as the TAC command carries. The
 * exit status is 2 for wrong usage, 1 for a reported error and 0 otherwise.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/result_code.h"
#include "card/card_commands.h"
#include "host/cli/cli_support.h"
#include "host/cli/subcommands.h"
#include "transaction/gentac.h"
#include "transaction/placeholder.h"

namespace kolvane::cli {
namespace {

constexpr char kUsage[] =
    "Usage: kolvane gentac input [--no-trim] [--pcode CODE --outacno ACCOUNT] TEXT\n"
    "       kolvane gentac fields TEXT\n\n"
    "TEXT is a GenTAC text such as \"1:AB;2:CD;\", converted to the code page of the\n"
    "settings (code_page, default 950) as the component converts page texts.\n\n"
    "  input   print the TAC input the card computes its TAC over, as upper-case hex\n"
    "          (--no-trim keeps the white space around values, as the operations do when\n"
    "          both processing codes are 2568); with --pcode and --outacno, the card's\n"
    "          values put in for PCode and OutAcno as the operations put them in, it prints\n"
    "          the exact bytes the card signs: that input zero-padded to whole 8-byte blocks\n"
    "          (CODE is the processing code the operation chose: bsPCode1 when bsToBankNo\n"
    "          is the card's issuer bank, else bsPCode2; ACCOUNT the account confirmed)\n"
    "  fields  print one KEY=VALUE line per field in field order; values given before any\n"
    "          index are under the empty key, printed first as =VALUE\n";

// Field number of a map key: 0 for the empty key, so that it sorts first.
unsigned long FieldNumber(const std::string& key) {
  // The number starts after three leading characters, so a key with 12 behind them gives 12;
  // strtoul gives 0 where no digit follows.
  return key.size() > 3 ? std::strtoul(key.c_str() + 3, nullptr, 10) : 0;
}

// The processing code and the confirmed account, given: the text's placeholders replaced, in
// the operations' order, and the input shown as the TAC command carries it.
struct CardValues {
  std::string pCode;
  std::string account;
};

int PrintInput(std::string text, bool trim, const std::optional<CardValues>& card,
               const platform::CodePage& cp) {
  if (card) {
    // Both checks come before either replacement, so a value put in for one placeholder cannot
    // pass for the other. A text that lacks both reports the PCode error.
    if (!transaction::ContainsPlaceholder(text, transaction::kPCode, cp))
      return ReportError("gentac", RC_GENTAC_NO_PCODE);
    if (!transaction::ContainsPlaceholder(text, transaction::kOutAcno, cp))
      return ReportError("gentac", RC_GENTAC_NO_OUTACNO);
    transaction::ReplacePlaceholder(text, transaction::kPCode, card->pCode, cp);
    transaction::ReplacePlaceholder(text, transaction::kOutAcno, card->account, cp);
  }
  std::vector<uint8_t> buffer(transaction::kTacInputCapacity);
  // Goes in as the buffer's capacity and comes back as the length of the input built, which is
  // then held against the command's limit.
  uint32_t length = transaction::kTacInputCapacity;
  // As the operations do: an input longer than the TAC command carries is an unusable text.
  if (!transaction::BuildTacInput(text, buffer.data(), length, trim, cp) ||
      length > card::kMaxTacInput)
    return ReportError("gentac", RC_GENTAC_FORMAT);
  const size_t shown = card ? card::TacCommandLength(length) : length;
  // Grows the buffer with zero bytes if the padded length exceeds its capacity, so that the hex
  // dump stays inside it; max keeps it from shrinking.
  buffer.resize(std::max<size_t>(buffer.size(), shown), 0);
  std::printf("%s\n", base::BytesToHex(buffer.data(), shown).c_str());
  return 0;
}

int PrintFields(const std::string& text, const platform::CodePage& cp) {
  transaction::TacFieldMap map;
  if (!transaction::LoadTacFields(map, text, cp)) return ReportError("gentac", RC_GENTAC_FORMAT);
  // Sorted by number in a copy, since keys ordered as text would put 10 before 2; stable_sort
  // keeps the map's order where numbers are equal.
  std::vector<std::pair<std::string, std::string>> fields(map.begin(), map.end());
  std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
    return FieldNumber(a.first) < FieldNumber(b.first);
  });
  for (const auto& [key, value] : fields)
    std::printf("%s=%s\n", key.c_str(), ToUtf8(value, cp).c_str());
  return 0;
}

}  // namespace

int RunGentac(int argc, char** argv) {
  ParsedArgs args;
  if (!ParseArgs(argc, argv, 1, {"--pcode", "--outacno"}, {"--no-trim"}, args) || args.help)
    return Usage(kUsage, args.help);
  if (args.positional.size() != 2) return Usage(kUsage, false);
  std::string mode = args.positional[0];
  bool input = mode == "input";
  const bool pCode = args.values.count("--pcode") > 0;
  // The two card options go together or not at all, and fields takes neither them nor --no-trim. A
  // lone --outacno fails the last comparison in both modes.
  if ((!input && mode != "fields") || (!input && (args.flags.count("--no-trim") || pCode)) ||
      pCode != (args.values.count("--outacno") > 0))
    return Usage(kUsage, false);
  auto cp = LoadCodePage("gentac");
  if (!cp) return 1;
  std::string text = ToPageText(args.positional[1], *cp);
  if (!input) return PrintFields(text, *cp);
  std::optional<CardValues> card;
  if (pCode)
    card = CardValues{ToPageText(args.values["--pcode"], *cp),
                      ToPageText(args.values["--outacno"], *cp)};
  return PrintInput(std::move(text), !args.flags.count("--no-trim"), card, *cp);
}

}  // namespace kolvane::cli
