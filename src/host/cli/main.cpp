/*
 * Picks a subcommand by the first argument and hands it the rest of the command line; its return
 * value becomes the exit code. One table serves both the lookup and the usage text, so a new row
 * there is all that main needs to run and list a subcommand.
 */
#include <cstdio>
#include <cstring>

#include "host/cli/subcommands.h"
#ifndef _WIN32
#include "platform/posix/core_dumps.h"
#endif

namespace {

struct Subcommand {
  const char* name;
  const char* summary;
  int (*run)(int, char**);
};

// Rows appear in the usage text in this order. The names are matched exactly, and the usage pads
// them to 10 columns, the length of "unregister".
constexpr Subcommand kSubcommands[] = {
    {"gentac", "build the TAC input or the field map of a GenTAC text", kolvane::cli::RunGentac},
    {"confirm", "render the confirmation page", kolvane::cli::RunConfirm},
    {"amount", "format an amount text as the confirmation page shows it", kolvane::cli::RunAmount},
    {"key", "wrap or check a session key (integrators' test keys)", kolvane::cli::RunKey},
    {"decrypt", "decrypt TrancNo, TAC or TACMAC (integrators' test keys)",
     kolvane::cli::RunDecrypt},
#ifndef _WIN32
    // Both need the Qt dialogs, which Windows has not.
    {"preview", "render one dialog into a PNG file", kolvane::cli::RunPreview},
    {"call", "run one member of a fresh component object", kolvane::cli::RunCall},
#endif
    {"register", "let the browsers start kolvane-host", kolvane::cli::RunRegister},
    {"unregister", "undo register", kolvane::cli::RunUnregister},
    {"doctor", "check the installation and tell how to fix it", kolvane::cli::RunDoctor},
};

// The caller picks the stream: stdout when help was asked for, stderr after a mistake, so that
// piped output stays free of it.
void PrintUsage(FILE* out) {
  std::fprintf(out,
               "Usage: kolvane SUBCOMMAND [ARGS...]\n"
               "       kolvane SUBCOMMAND --help\n\n"
               "The command-line tool of the Kolvane chip-card component, for integrators and "
               "operators.\n\nSubcommands:\n");
  for (const auto& s : kSubcommands) std::fprintf(out, "  %-10s %s\n", s.name, s.summary);
#ifdef _WIN32
  std::fprintf(out, "\npreview and call are the Linux build's only: they use its Qt dialogs.\n");
#endif
}

}  // namespace

// Core dumps are turned off before anything else, so no key is in memory while they are still
// possible. Exit code 2 stands for wrong usage here.
int main(int argc, char** argv) {
  // Several subcommands hold keys (the master key, session keys) or run the card operations.
#ifndef _WIN32
  kolvane::platform::DisableCoreDumps();
#endif
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  for (const auto& s : kSubcommands) {
    // The subcommand sees its own name as argv[0]: "kolvane key X" runs RunKey with argc 2 and the
    // arguments "key" and "X".
    if (std::strcmp(argv[1], s.name) == 0) return s.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "kolvane: unknown subcommand '%s'\n\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
