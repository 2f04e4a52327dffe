/*
 * Draws one dialog, named on the command line, without a display and saves it as a PNG. The
 * arguments are parsed before Qt starts, then the window is built, shown, given one round of
 * events and grabbed. The result is 0 on success, 2 for bad arguments or an unknown dialog, and 1
 * when the image cannot be saved.
 */
#include "dialogs/qt/preview.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/qt/account_confirm_window.h"
#include "dialogs/qt/card_prompt_window.h"
#include "dialogs/qt/choice_window.h"
#include "dialogs/qt/fonts.h"
#include "dialogs/qt/pin_entry_window.h"
#include "dialogs/random_source.h"

namespace kolvane::dialogs {
namespace {

// The defaults let a preview run with just a dialog name and --png.
struct PreviewArgs {
  std::string dialog, png, prompt;
  std::vector<std::string> readers = {"Reader B", "Reader A"};
  std::vector<std::string> accounts = {"00012345678901", "00098765432109"};
  std::string page =
      "<table border=1 style=\"color:#FF6600\"><tr><td>轉出銀行</td><td>822</td></tr>"
      "<tr><td>轉帳金額</td><td>NT$1,000.00</td></tr></table>";
};

// Empty items are kept: "A,,B" gives "A", "" and "B", and an empty text gives one empty item.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    items.push_back(text.substr(start, comma - start));
  }
  items.push_back(text.substr(start));
  return items;
}

// Accepts one bare word, the dialog, anywhere among flag and value pairs, as in "pin --png
// out.png". A repeated flag overwrites the earlier value.
bool Parse(int argc, char** argv, PreviewArgs& args) {
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag.rfind("--", 0) != 0) {
      if (!args.dialog.empty()) return false;
      args.dialog = flag;
      continue;
    }
    if (i + 1 >= argc) return false;
    // The value is taken as it stands, even when it begins with "--", and the increment keeps the
    // loop from reading it again as a flag.
    std::string value = argv[++i];
    if (flag == "--png") {
      args.png = value;
    } else if (flag == "--prompt") {
      args.prompt = value;
    } else if (flag == "--readers") {
      args.readers = SplitCommas(value);
    } else if (flag == "--accounts") {
      args.accounts = SplitCommas(value);
    } else if (flag == "--page") {
      args.page = value;
    } else {
      return false;
    }
  }
  return !args.dialog.empty() && !args.png.empty();
}

// Needs a running QApplication, since it creates widgets; null means that the name is unknown.
std::unique_ptr<QWidget> MakeWindow(const PreviewArgs& args, RandomSource& random) {
  if (args.dialog == "reader")
    return std::unique_ptr<QWidget>(MakeReaderSelectWindow(args.readers));
  if (args.dialog == "pin") return std::make_unique<PinEntryWindow>(args.prompt, random);
  if (args.dialog == "confirm") {
    return std::make_unique<AccountConfirmWindow>(
        ConfirmRequest{args.accounts, args.page, 0x000066FF});
  }
  if (args.dialog == "reinsert" || args.dialog == "notice") {
    auto kind = args.dialog == "notice" ? CardPromptKind::Notice : CardPromptKind::Reinsert;
    return std::make_unique<CardPromptWindow>(CardPromptRequest{kind, args.prompt});
  }
  return nullptr;
}

}  // namespace

int RenderPreview(int argc, char** argv) {
  PreviewArgs args;
  if (!Parse(argc, argv, args)) {
    std::fprintf(stderr, "kolvane preview: bad arguments (see kolvane preview --help)\n");
    return 2;
  }
  // Qt reads this when the application is constructed, so it must be set before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, which must stay valid for its whole life.
  static int qtArgc = 1;
  static char name[] = "kolvane";
  static char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);
  // Must precede MakeWindow, as the windows take their size from font measurements in their
  // constructors.
  InstallFontSubstitutions();
  auto random = MakeSystemRandomSource();
  // Locals are destroyed in reverse order, so the window goes before the random source it was
  // given and before the application, which must outlive its widgets.
  std::unique_ptr<QWidget> window = MakeWindow(args, *random);
  if (!window) {
    std::fprintf(stderr, "kolvane preview: unknown dialog '%s'\n", args.dialog.c_str());
    return 2;
  }
  window->show();
  // Handles the events pending after show(), so that the grab sees the window as shown.
  QApplication::processEvents();
  if (!window->grab().save(QString::fromStdString(args.png), "PNG")) {
    std::fprintf(stderr, "kolvane preview: cannot write %s\n", args.png.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kolvane::dialogs
