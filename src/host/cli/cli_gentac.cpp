/*
 * Shows how a GenTAC text is understood, either as the bytes the TAC is computed over or as a list
 * of its fields. The command line is checked in full before the code page is loaded. The text is
 * then converted once and passed to one of the two printers, which report an unusable text with
 * the same result code.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/result_code.h"
#include "card/card_commands.h"
#include "host/cli/cli_support.h"
#include "host/cli/subcommands.h"
#include "transaction/gentac.h"

namespace kolvane::cli {
namespace {

constexpr char kUsage[] =
    "Usage: kolvane gentac input [--no-trim] TEXT\n"
    "       kolvane gentac fields TEXT\n\n"
    "TEXT is a GenTAC text such as \"1:AB;2:CD;\", converted to the code page of the\n"
    "settings (code_page, default 950) as the component converts page texts.\n\n"
    "  input   print the TAC input the card computes its TAC over, as upper-case hex\n"
    "          (--no-trim keeps the white space around values)\n"
    "  fields  print one KEY=VALUE line per field in field order; values given before any\n"
    "          index are under the empty key, printed first as =VALUE\n";

// Field number of a map key: 0 for the empty key, so that it sorts first.
unsigned long FieldNumber(const std::string& key) {
  // The first three characters are a prefix and the number follows, so a key with 12 after its
  // prefix gives 12. Keys of three characters or fewer count as 0.
  return key.size() > 3 ? std::strtoul(key.c_str() + 3, nullptr, 10) : 0;
}

int PrintInput(const std::string& text, bool trim, const platform::CodePage& cp) {
  std::vector<uint8_t> buffer(transaction::kTacInputCapacity);
  // Passed in as the room in the buffer and, after success, read as the number of bytes used.
  uint32_t length = transaction::kTacInputCapacity;
  // As the operations do: an input longer than the TAC command carries is an unusable text.
  if (!transaction::BuildTacInput(text, buffer.data(), length, trim, cp) ||
      length > card::kMaxTacInput)
    return ReportError("gentac", RC_GENTAC_FORMAT);
  std::printf("%s\n", base::BytesToHex(buffer.data(), length).c_str());
  return 0;
}

int PrintFields(const std::string& text, const platform::CodePage& cp) {
  transaction::TacFieldMap map;
  if (!transaction::LoadTacFields(map, text, cp)) return ReportError("gentac", RC_GENTAC_FORMAT);
  // Copied into a vector so that the fields can be put in numeric order, with 2 before 10, where
  // comparing text would put 10 first. The stable sort keeps the map's order among keys of equal
  // number.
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
  if (!ParseArgs(argc, argv, 1, {}, {"--no-trim"}, args) || args.help)
    return Usage(kUsage, args.help);
  if (args.positional.size() != 2) return Usage(kUsage, false);
  std::string mode = args.positional[0];
  bool input = mode == "input";
  // Trimming matters only for input, so the flag is refused with fields instead of being ignored.
  if ((!input && mode != "fields") || (!input && args.flags.count("--no-trim")))
    return Usage(kUsage, false);
  auto cp = LoadCodePage("gentac");
  if (!cp) return 1;
  std::string text = ToPageText(args.positional[1], *cp);
  return input ? PrintInput(text, !args.flags.count("--no-trim"), *cp) : PrintFields(text, *cp);
}

}  // namespace kolvane::cli
