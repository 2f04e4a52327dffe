/*
 * Decrypts one hex text with keys from the command line or standard input and prints the plaintext
 * as hex. The options are checked first, then the session key is read, then the master key, and
 * the hex is converted last. Malformed input ends in the usage text, a failed decryption in
 * ReportError.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bank/bank_side.h"
#include "base/hex.h"
#include "host/cli/cli_support.h"
#include "host/cli/subcommands.h"

namespace kolvane::cli {
namespace {

constexpr char kUsage[] =
    "Usage: kolvane decrypt --session HEX (--cbc --master HEX | --ecb) HEX\n\n"
    "Decrypts an encrypted result of the component and prints the plaintext as upper-case\n"
    "hex: --cbc for TrancNo and TAC (the IV is the first 8 bytes of the master key), --ecb\n"
    "for TACMAC. Keys are 32 hex digits.\n\n"
    "For integrators' TEST keys only: keys on a command line are visible to other users of\n"
    "the machine. Give - for any key to read it from standard input instead (one line per\n"
    "key, session key first).\n";

}  // namespace

int RunDecrypt(int argc, char** argv) {
  ParsedArgs args;
  if (!ParseArgs(argc, argv, 1, {"--session", "--master"}, {"--cbc", "--ecb"}, args) || args.help)
    return Usage(kUsage, args.help);
  bool cbc = args.flags.count("--cbc") > 0;
  // Comparing the two flags refuses both modes at once as well as neither. The last test demands
  // --master with --cbc and refuses it with --ecb.
  if (args.positional.size() != 1 || !args.values.count("--session") ||
      cbc == (args.flags.count("--ecb") > 0) || cbc != (args.values.count("--master") > 0))
    return Usage(kUsage, false);
  security::SessionKeyBytes session;
  if (!ReadKey(args.values["--session"], session)) return Usage(kUsage, false);
  std::optional<platform::MasterKeyBytes> master;
  // The && keeps --ecb from reading a master key, so `master` stays empty.
  if (cbc && !ReadKey(args.values["--master"], master.emplace())) return Usage(kUsage, false);
  std::string hex = args.positional[0];
  std::vector<uint8_t> cipher(hex.size() / 2);
  // The halving above rounds down: 5 digits would give 2 bytes and lose one digit, so odd lengths
  // are refused.
  if (hex.size() % 2 != 0 || !base::HexToBytes(hex, cipher.data(), cipher.size()))
    return Usage(kUsage, false);
  std::vector<uint8_t> plain;
  ResultCode rc =
      bank::DecryptResult(session, cbc ? security::CRYPT_MODE_CBC : security::CRYPT_MODE_ECB,
                          master, cipher.data(), static_cast<uint32_t>(cipher.size()), plain);
  if (rc != RC_OK) return ReportError("decrypt", rc);
  std::printf("%s\n", base::BytesToHex(plain.data(), plain.size()).c_str());
  return 0;
}

}  // namespace kolvane::cli
