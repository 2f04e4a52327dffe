/*
 * Wraps a test session key under a master key, or unwraps one and reports the result code. RunKey
 * settles the action and reads the master key before Wrap or Check reads the second key, which
 * fixes the order of the lines on standard input. Keys given as arguments are overwritten in argv
 * as they are read.
 */
#include <cstdio>
#include <optional>
#include <string>

#include "bank/bank_side.h"
#include "host/cli/cli_support.h"
#include "host/cli/subcommands.h"
#include "security/session_key.h"

namespace kolvane::cli {
namespace {

constexpr char kUsage[] =
    "Usage: kolvane key wrap --master HEX SESSIONKEY\n"
    "       kolvane key check --master HEX WRAPPED\n\n"
    "For integrators' TEST keys only: keys on a command line are visible to other users of\n"
    "the machine. Give - for any key to read it from standard input instead (one line per\n"
    "key, master key first).\n\n"
    "  wrap   print the 48 hex digits of SESSIONKEY (32 hex digits) wrapped under the master\n"
    "         key (32 hex digits), as a bank's page hands it to the component\n"
    "  check  unwrap WRAPPED as the component does and print its result code as 0x%08X\n";

int Wrap(char* sessionArg, const platform::MasterKeyBytes& master) {
  security::SessionKeyBytes session;
  if (!ReadKey(sessionArg, session)) return Usage(kUsage, false);
  std::string wrapped;
  if (ResultCode rc = bank::WrapSessionKey(master, session, wrapped); rc != RC_OK)
    return ReportError("key", rc);
  std::printf("%s\n", wrapped.c_str());
  return 0;
}

int Check(char* wrappedArg, const platform::MasterKeyBytes& master) {
  auto cp = LoadCodePage("key");
  if (!cp) return 1;
  security::SessionKeyStore store;
  std::string wrapped;
  if (!ReadKeyText(wrappedArg, wrapped)) return Usage(kUsage, false);
  std::optional<std::u16string> text = platform::Utf8ToUtf16(wrapped);
  // The UTF-8 copy is wiped as soon as the UTF-16 one exists, and that one right after the check.
  base::Wipe(wrapped);
  ResultCode rc = security::CheckSessionKey(text, *cp, master, store);
  base::Wipe(*text);
  // The code goes to standard output on success and failure alike; a failure also puts its message
  // on standard error and gives exit status 1.
  std::printf("0x%08X\n", rc);
  return rc == RC_OK ? 0 : ReportError("key", rc);
}

}  // namespace

int RunKey(int argc, char** argv) {
  ParsedArgs args;
  if (!ParseArgs(argc, argv, 1, {"--master"}, {}, args) || args.help)
    return Usage(kUsage, args.help);
  if (args.positional.size() != 2 || !args.values.count("--master")) return Usage(kUsage, false);
  std::string action = args.positional[0];
  // Refused before a key is read, so a mistyped action takes no line from standard input.
  if (action != "wrap" && action != "check") return Usage(kUsage, false);
  platform::MasterKeyBytes master;
  if (!ReadKey(args.values["--master"], master)) return Usage(kUsage, false);
  return action == "wrap" ? Wrap(args.positional[1], master) : Check(args.positional[1], master);
}

}  // namespace kolvane::cli
