/*
 * Loads the Qt dialog module at run time and lets it render a dialog into a PNG file. This keeps
 * the command itself free of a link to Qt: it handles only help, missing arguments and a module
 * that cannot be used.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/qt_module.h"
#include "host/cli/subcommands.h"
#include "platform/dynamic_library.h"

namespace kolvane::cli {
namespace {

void PrintPreviewUsage(FILE* out) {
  std::fprintf(out,
               "Usage: kolvane preview DIALOG --png FILE [--prompt TEXT] [--readers A,B]\n"
               "                       [--accounts A,B] [--page TEXT]\n\n"
               "Renders one dialog offscreen into a PNG file.\n"
               "DIALOG is one of reader, pin, confirm, reinsert, notice.\n"
               "  --prompt TEXT    the prompt of pin, reinsert or notice\n"
               "  --readers A,B    the reader names (reader)\n"
               "  --accounts A,B   the account numbers (confirm)\n"
               "  --page TEXT      the confirmation page HTML (confirm)\n");
}

}  // namespace

int RunPreview(int argc, char** argv) {
  // Help is recognised at any position and before loading, so it works even where the module or Qt
  // is missing.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintPreviewUsage(stdout);
      return 0;
    }
  }
  if (argc < 2) {
    PrintPreviewUsage(stderr);
    return 2;
  }
  // Only the module beside the executable.
  const std::string path = platform::ExecutableDirectory() + "/" + dialogs::kQtModuleFileName;
  auto module = platform::DynamicLibrary::Open(path, true);
  // A module that cannot be opened and one that lacks the symbol both leave a null function, and
  // so share one message.
  auto render = module ? reinterpret_cast<dialogs::RenderPreviewFunction>(
                             module->Symbol(dialogs::kRenderPreviewSymbol))
                       : nullptr;
  if (!render) {
    std::fprintf(stderr, "kolvane preview: cannot load the dialog module %s\n", path.c_str());
    return 1;
  }
  // The arguments go on unchanged, and the module's result becomes the exit status. The module
  // variable stays in scope until the call returns.
  return render(argc, argv);
}

}  // namespace kolvane::cli
