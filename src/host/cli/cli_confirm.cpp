/*
 * Builds the confirmation page offline from command-line texts and prints its HTML. One content
 * object gathers everything: the colour, then the confirmation text with the bank code, then the
 * GenTAC fields, and rendering comes last. The inputs are converted to the configured code page on
 * the way in, and the page is converted back to UTF-8 for output.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/result_code.h"
#include "host/cli/cli_support.h"
#include "host/cli/subcommands.h"
#include "transaction/confirmation.h"
#include "transaction/gentac.h"

namespace kolvane::cli {
namespace {

constexpr char kUsage[] =
    "Usage: kolvane confirm render --text TEXT [--gentac TEXT] [--bank CODE] [--color N]\n\n"
    "Prints, on one line, the HTML page of the confirmation dialog for the confirmation text\n"
    "(rows of LABEL:VALUE:CODE;) with \"OutBankID\" replaced by the bank code, the fields of\n"
    "the GenTAC text that values such as TAC3 refer to, and the text colour N (0x00BBGGRR,\n"
    "decimal or 0x hex, default 0x000066FF). Texts are converted to the code page of the\n"
    "settings (code_page, default 950).\n";

// Writes the colour only on success, so a refused text leaves the caller's default. For example
// 0x000066FF skips two characters and reads FF66 less its order: 0x66FF, or 26367. A bare 0x is
// too short to count as hex and fails at the x.
bool ParseColour(const char* text, uint32_t& colour) {
  std::string s = text;
  bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const char* digits = s.c_str() + (hex ? 2 : 0);
  // strtoull would accept a sign and wrap a negative number around, so signs are refused
  // beforehand. A number too large for it comes back as its maximum, which the range test below
  // refuses.
  if (*digits == '\0' || *digits == '-' || *digits == '+') return false;
  char* end = nullptr;
  unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
  if (*end != '\0' || value > 0xFFFFFFFFull) return false;
  colour = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

int RunConfirm(int argc, char** argv) {
  ParsedArgs args;
  if (!ParseArgs(argc, argv, 1, {"--text", "--gentac", "--bank", "--color"}, {}, args) || args.help)
    return Usage(kUsage, args.help);
  if (args.positional.size() != 1 || std::string(args.positional[0]) != "render" ||
      !args.values.count("--text"))
    return Usage(kUsage, false);
  transaction::ConfirmationContent content;
  if (args.values.count("--color") && !ParseColour(args.values["--color"], content.m_crText))
    return Usage(kUsage, false);
  auto cp = LoadCodePage("confirm");
  if (!cp) return 1;
  std::string bank = args.values.count("--bank") ? ToPageText(args.values["--bank"], *cp) : "";
  if (!transaction::SetConfirmationText(content, ToPageText(args.values["--text"], *cp), bank, *cp))
    return ReportError("confirm", RC_USER_DATA_FAILED);
  if (args.values.count("--gentac") &&
      !transaction::LoadTacFields(content.m_mapTacFields, ToPageText(args.values["--gentac"], *cp),
                                  *cp))
    return ReportError("confirm", RC_GENTAC_FORMAT);
  std::printf("%s\n", ToUtf8(transaction::RenderConfirmationPage(content), *cp).c_str());
  return 0;
}

}  // namespace kolvane::cli
