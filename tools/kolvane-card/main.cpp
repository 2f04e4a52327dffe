// kolvane-card: the customer's financial chip card, played to the vpcd reader driver of pcscd.
#include <signal.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "card_commands.h"
#include "serial_file.h"
#include "virtual_card.h"

namespace {

using kolvane::tools::Bytes;

// main returns these values, and the last line of kHelp spells them out for users, so the two
// change together.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A raw string printed unchanged: the defaults and limits it states are kept by hand in step with
// ParseOptions and the config structs.
constexpr char kHelp[] = R"(usage: kolvane-card --port N [options]

Connects to vpcd on 127.0.0.1:N as the card in that reader and answers its APDUs.

  --port N          vpcd port of the reader (required)
  --pin DIGITS      the card's PIN (default 123456)
  --tries N         PIN tries before the PIN is blocked (default 3)
  --record HEX      the account data record, up to 187 bytes (default: issuer bank 822, a
                    comment, two 16-digit accounts)
  --card-key HEX    16-byte key of the TAC (HMAC-SHA256, first 8 bytes)
  --atr HEX         the ATR (default 3B 80 80 01 01)
  --log FILE        write every APDU there instead of stderr (VERIFY data masked)
  --serial-file FILE  keep the transaction serial in FILE, as a real card keeps its counter:
                    the next TAC's serial follows the last one there (none yet: 00000001),
                    and each new serial is written there before the card answers with it
  --removed         start with the card out of the reader
  --no-stdin        read no controls; run until SIGINT or SIGTERM
  --help            this text

Controls on stdin, one per line (EOF ends the program like quit, unless --no-stdin):
  remove | insert | clear | quit
  fault CMD SW [once]     refuse CMD with status word SW (4 hex digits)
  data CMD HEX [once]     carry out CMD, answer with these data instead of its own
  cut CMD N [once]        send only the first N bytes of CMD's response
  pull-on CMD [once]      pull the card when CMD arrives (no answer)
CMD: select-app, select-ef, read-record, verify, tac, or an INS byte in hex.

Exit codes: 0 done, 1 failure (log file, card setup), 2 bad usage.
)";

// The defaults here and in VirtualCardConfig stand for whatever the command line leaves out. An
// empty logFile means stderr, and an empty serialFile means that no serial is read or written.
struct Options {
  kolvane::tools::VirtualCardConfig card;
  std::string logFile;
  std::string serialFile;
  bool readStdin = true;
  bool help = false;
};

// Takes the whole text as a decimal number from 1 to 65535 and leaves number alone on failure. The
// end pointer must reach the end of the text, so "80x" fails although from_chars reads 80 from it.
// The range is checked before the cast, which would turn 70000 into 4464.
bool ParsePositive(const std::string& text, uint16_t& number) {
  unsigned value = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || p != text.data() + text.size() || value == 0 || value > 65535) {
    return false;
  }
  number = static_cast<uint16_t>(value);
  return true;
}

// Replaces bytes only when the whole text parses. An empty text parses too and gives no bytes, so
// an option that needs some has to check for that itself.
bool ParseHexOption(const std::string& text, Bytes& bytes) {
  std::optional<Bytes> parsed = kolvane::tools::ParseHex(text);
  if (!parsed) return false;
  bytes = *parsed;
  return true;
}

// Reads the arguments from left to right; a repeated option keeps its last value. On false, error
// says why. --help ends the reading at once and so needs no --port, but a bad argument in front of
// it is reported first.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--help") {
      options.help = true;
      return true;
    }
    if (name == "--removed") {
      options.card.inserted = false;
      continue;
    }
    if (name == "--no-stdin") {
      options.readStdin = false;
      continue;
    }
    // Options without a value have been dealt with above, so whatever gets here needs one more
    // argument. An unknown name in last place is therefore reported as missing its value.
    if (i + 1 >= argc) {
      error = "missing value after " + name;
      return false;
    }
    std::string value = argv[++i];
    bool ok = true;
    if (name == "--port") {
      ok = ParsePositive(value, options.card.port);
    } else if (name == "--pin") {
      options.card.profile.pin = value;
    } else if (name == "--tries") {
      uint16_t tries = 0;
      ok = ParsePositive(value, tries);
      options.card.profile.tries = tries;
    } else if (name == "--record") {
      ok = ParseHexOption(value, options.card.profile.record);
    } else if (name == "--card-key") {
      ok = ParseHexOption(value, options.card.profile.cardKey);
    } else if (name == "--atr") {
      // ParseHexOption accepts an empty text, hence the second test.
      ok = ParseHexOption(value, options.card.atr) && !options.card.atr.empty();
    } else if (name == "--log") {
      options.logFile = value;
    } else if (name == "--serial-file") {
      options.serialFile = value;
      ok = !value.empty();
    } else {
      error = "unknown option " + name;
      return false;
    }
    if (!ok) {
      error = "bad value for " + name + ": " + value;
      return false;
    }
  }
  // ParsePositive refuses 0, so a port of 0 can only mean that the option was not given.
  if (options.card.port == 0) {
    error = "--port is required";
    return false;
  }
  return true;
}

// Blocks until SIGINT or SIGTERM arrives. Both must already be blocked in this thread, as main
// does: otherwise their default action would end the process without running the card's
// destructor.
void WaitForTermination() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  int received = 0;
  sigwait(&signals, &received);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "kolvane-card: " << error << "\n" << kHelp;
    return kExitUsage;
  }
  if (options.help) {
    std::cout << kHelp;
    return kExitOk;
  }
  // Declared outside the try block because the card's observer writes to it: the card is destroyed
  // first, on every way out of that block.
  std::ofstream logFile;
  if (!options.logFile.empty()) {
    // Appends, so the entries of earlier runs stay.
    logFile.open(options.logFile, std::ios::app);
    if (!logFile) {
      std::cerr << "kolvane-card: cannot write " << options.logFile << "\n";
      return kExitFailure;
    }
  }
  std::ostream& log = options.logFile.empty() ? std::cerr : logFile;
  // The last serial has to be in the profile before the card is built from it, and an unreadable
  // file stops the program rather than letting the count start again.
  if (!options.serialFile.empty()) {
    std::optional<uint32_t> last = kolvane::tools::ReadSerialFile(options.serialFile, error);
    if (!last) {
      std::cerr << "kolvane-card: " << error << "\n";
      return kExitFailure;
    }
    options.card.profile.lastSerial = *last;
    // The path is held by value, and failure is a local string because error is also written by
    // the stdin loop below. The result tells the caller whether the serial was stored.
    options.card.profile.keepSerial = [path = options.serialFile](uint32_t serial) {
      std::string failure;
      if (kolvane::tools::WriteSerialFile(path, serial, failure)) return true;
      std::cerr << "kolvane-card: " << failure << "\n";
      return false;
    };
  }
  if (!options.readStdin) {
    // Blocked before the card's thread starts, so that only sigwait takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  }
  try {
    kolvane::tools::VirtualCard card(options.card, [&log](const kolvane::tools::LogEntry& entry) {
      // The argument true masks the VERIFY data, so the PIN stays out of the log. std::endl
      // flushes each entry, so the log can be followed while the program runs.
      log << entry.Text(true) << std::endl;
    });
    if (!options.readStdin) {
      WaitForTermination();
      return kExitOk;
    }
    // A bad line is reported and the next one read; only quit or the end of the input leaves the
    // loop, and the card is then destroyed with the try block.
    for (std::string line; std::getline(std::cin, line);) {
      auto outcome = kolvane::tools::RunCardCommand(card, line, error);
      if (outcome == kolvane::tools::CommandOutcome::kQuit) break;
      if (outcome == kolvane::tools::CommandOutcome::kError) {
        std::cerr << "kolvane-card: " << error << "\n";
      }
    }
  } catch (const std::invalid_argument& e) {
    // The more specific type is caught first, since the handler for std::exception would take it
    // as well and return the other exit code.
    std::cerr << "kolvane-card: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "kolvane-card: " << e.what() << "\n";
    return kExitFailure;
  }
  return kExitOk;
}
