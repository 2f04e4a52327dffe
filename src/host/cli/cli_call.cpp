/*
 * Runs one member of a CVorn object from the command line and prints the reply as JSON. The
 * arguments choose the bank, ArgumentsFromWords turns the remaining words into JSON, and
 * CallMember runs the member with them. What can fail without a card is checked first: usage,
 * settings, origin, arguments and display. The code page, system texts and dialog runner are owned
 * here and declared before the object, so they outlive it.
 */
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "card/winscard_binding.h"
#include "host/cli/display_check.h"
#include "host/cli/subcommands.h"
#include "host/dialog_runner_choice.h"
#include "host/exit_after_dialogs.h"
#include "host/lazy_dialog_runner.h"
#include "host/member_calls.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "platform/system_texts.h"

namespace kolvane::cli {
namespace {

// The card operations, each of which asks for the reader and more.
const std::set<std::string> kShowsDialogs = {"Login", "GenerateTAC", "Transact"};

}  // namespace

int RunCall(int argc, char** argv) {
  // --origin ORIGIN: the object is made for that page, with its bank's master key.
  const char* origin = nullptr;
  // The pair is cut off by moving argv on by two, so argv[1] is the member in both forms: "call
  // --origin O Login K false" goes from argc 6 to 4, with Login at argv[1].
  if (argc >= 3 && std::strcmp(argv[1], "--origin") == 0) {
    origin = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    // A missing member is an error, so the text goes to stderr with status 2; help that was asked
    // for goes to stdout with 0.
    std::FILE* out = argc < 2 ? stderr : stdout;
    std::fprintf(out,
                 "Usage: kolvane call [--origin ORIGIN] MEMBER [ARG ...]\n\n"
                 "Runs one member of a fresh component object, with the real dialogs, and prints\n"
                 "the reply as kolvane-host would send it (JSON, one line). Strings are taken as\n"
                 "given (null for an absent one), booleans as true or false, numbers in decimal\n"
                 "or 0x hex. For example:\n\n"
                 "  kolvane call GetErrMsg 0x80110006\n"
                 "  kolvane call Login WRAPPEDKEY false\n"
                 "  kolvane call GenerateTAC 0001 0002 '1:PCode;2:OutAcno;3:100;' \\\n"
                 "      'Amount:TAC3:N;' 822 WRAPPEDKEY true\n\n"
                 "The settings are those of kolvane-host. With --origin the object is made as\n"
                 "for that page, with the master key of the bank that lists it; else with the\n"
                 "main settings file's. Exit status: 0 when the member was\n"
                 "called (whatever its result), 1 otherwise, 2 for a usage error.\n");
    return argc < 2 ? 2 : 0;
  }
  platform::Settings settings;
  std::string error;
  if (!platform::LoadSettings(settings, error)) {
    std::fprintf(stderr, "kolvane call: %s\n", error.c_str());
    return 1;
  }
  // A pointer into `settings`, which therefore has to stay in place while the bank is used.
  const platform::Bank* bank = &settings.MainBank();
  if (origin) {
    bank = platform::BankForOrigin(settings, origin);
    if (!bank) {
      std::fprintf(stderr, "kolvane call: no bank lists the origin '%s' in its allowed_origins\n",
                   origin);
      return 1;
    }
  }
  const std::string member = argv[1];
  std::vector<std::string> words(argv + 2, argv + argc);
  nlohmann::json args;
  if (auto bad = host::ArgumentsFromWords(member, words, args)) {
    std::fprintf(stderr, "kolvane call: %s\n", bad->message.c_str());
    return 2;
  }
  auto dialogs = host::MakeDialogRunner();
  // Without a display the dialogs end as cancelled, and the result would read as if the
  // cardholder had cancelled: say what is wrong instead, before the card is touched.
  if (kShowsDialogs.count(member) && dynamic_cast<host::LazyDialogRunner*>(dialogs.get())) {
    // Only NotSet and Failed stop the call; a platform that is neither X nor Wayland (Other) is
    // let through.
    const DisplayCheck display = CheckDisplay();
    if (display.outcome == DisplayCheck::Outcome::NotSet ||
        display.outcome == DisplayCheck::Outcome::Failed) {
      std::fprintf(
          stderr, "kolvane call: %s shows dialogs, and %s\n  fix: %s\n", member.c_str(),
          display.outcome == DisplayCheck::Outcome::NotSet
              ? std::string("there is no display (neither WAYLAND_DISPLAY nor DISPLAY is set)")
                    .c_str()
              : ("cannot open " + display.display + ": " + display.why).c_str(),
          kDisplayFix);
      return 1;
    }
  }
  auto codePage = platform::MakeCodePage(settings.codePage);
  auto systemTexts = platform::MakeSystemTexts();
  ComponentEnvironment env{*codePage, *systemTexts, settings, *dialogs,
                           card::WinSCardBinding::Process()};
  nlohmann::json reply{{"id", 1}};
  {
    // The block destroys the object before the reply is printed and before the dialog runner it
    // works with is given away below.
    CVorn object(env, *bank);
    if (auto bad = host::CallMember(object, member, args, reply)) {
      std::fprintf(stderr, "kolvane call: %s\n", bad->message.c_str());
      return 1;
    }
    // No later call can use a login session the member left open, so it ends here.
    object.CloseLoginSession();
  }
  // Text that is not valid UTF-8 gets replacement characters; by default dump would throw on it.
  // The indent of -1 keeps the reply on one line.
  std::printf("%s\n", reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  // The runner is moved away, so nothing may use the dialogs after this.
  host::ExitAfterDialogs(std::move(dialogs), 0);
}

}  // namespace kolvane::cli
