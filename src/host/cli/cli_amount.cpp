/*
 * Turns one amount text into its displayed form: the argument goes into the configured code page,
 * is formatted there, and comes back as UTF-8 for printing.
 */
#include <cstdio>
#include <string>

#include "host/cli/cli_support.h"
#include "host/cli/subcommands.h"
#include "platform/last_error.h"
#include "transaction/amount.h"

namespace kolvane::cli {
namespace {

constexpr char kUsage[] =
    "Usage: kolvane amount TEXT\n\n"
    "Prints TEXT as the confirmation page shows an amount: two decimals, grouped by three.\n"
    "TEXT is digits with at most one \".\" (at most 20 characters, 19 without \".\"); without\n"
    "a \".\" the last two digits are the hundredths, so 100000 prints 1,000.00.\n";

}  // namespace

int RunAmount(int argc, char** argv) {
  ParsedArgs args;
  if (!ParseArgs(argc, argv, 1, {}, {}, args) || args.help) return Usage(kUsage, args.help);
  if (args.positional.size() != 1) return Usage(kUsage, false);
  auto cp = LoadCodePage("amount");
  if (!cp) return 1;
  std::string formatted;
  // A return of 0 means the text was refused. The reason is then taken from the last-error value,
  // so no other call may come between the two.
  if (transaction::FormatAmount(ToPageText(args.positional[0], *cp), formatted) == 0)
    return ReportError("amount", platform::GetLastError());
  std::printf("%s\n", ToUtf8(formatted, *cp).c_str());
  return 0;
}

}  // namespace kolvane::cli
