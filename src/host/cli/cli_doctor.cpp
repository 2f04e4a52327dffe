// kolvane doctor: checks what a transaction in the browser needs, item by item, with the fix.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogs/qt_module.h"
#include "host/cli/cli_support.h"
#include "host/cli/display_check.h"
#include "host/cli/doctor_browsers.h"
#include "host/cli/doctor_cards.h"
#include "host/cli/doctor_report.h"
#include "host/cli/doctor_settings.h"
#include "host/cli/extension_install.h"
#include "host/cli/manifest_files.h"
#include "host/cli/subcommands.h"
#include "platform/dynamic_library.h"

namespace kolvane::cli {
namespace {

constexpr char kUsage[] =
    "Usage: kolvane doctor [--root DIR]\n\n"
    "Checks, and tells how to fix: pcscd, readers and cards, the settings file (where, its\n"
    "permissions, master_key, allowed_origins), fonts, the Qt platform plugin, the display,\n"
    "each host manifest, and each browser installed (Snap and Flatpak ones too): whether it\n"
    "can start the host, whether the extension is in its profiles and whether the package\n"
    "installs it there. Exit status 1 when an item failed (warnings alone give 0).\n"
    "  --root DIR:   the browsers, the system-wide host manifests, the hosts they name and the\n"
    "                extension's files, below DIR\n";

// Gives the permission bits as octal digits, with setuid, setgid and sticky kept and the file type
// masked off: 0100640 becomes "0640". The mask limits the text to four digits, which fit the
// buffer.
std::string Mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Returns the settings when they could be read.
bool CheckSettings(Report& report, platform::Settings& settings) {
  std::string error;
  if (!platform::LoadSettings(settings, error)) {
    report.Item(Verdict::Fail, "settings", error,
                "correct what is named: a file may be writable by its owner only, and a page's "
                "origin may be listed by one bank only");
    return false;
  }
  // Entry 0 is the main bank, so a size above 1 means that at least one bank has settings of its
  // own.
  const bool ownBanks = settings.banks.size() > 1;
  const std::string path = settings.file;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    report.Item(
        Verdict::Ok, "settings",
        path + " (mode " + Mode(st.st_mode) + ", owner uid " + std::to_string(st.st_uid) + ")");
    // Beside the banks' own files the main file may leave the key and origins to them.
    const platform::Bank& main = settings.MainBank();
    // A lone main bank is checked even when blank, so that its missing values are reported. Beside
    // other banks it is checked once it has a key or an origin of its own.
    if (!ownBanks || main.masterKey || !main.allowedOrigins.empty())
      CheckBank(report, main, kFileSettingNames);
  } else if (!ownBanks) {
    // Reached only without other banks; beside them a missing main file is passed over without an
    // item.
    report.Item(Verdict::Fail, "settings", "no file at " + path,
                "create it with master_key and allowed_origins (the package's example: "
                "/etc/kolvane/kolvane.conf), or install your bank's package kolvane-bank-NAME");
    return false;  // the defaults stand for the checks below
  }
  for (size_t i = 1; i < settings.banks.size(); ++i) {
    const platform::Bank& bank = settings.banks[i];
    // A failed stat leaves out only the line with the file's mode and owner; the bank is still
    // checked, as its settings are already loaded.
    if (stat(bank.source.c_str(), &st) == 0)
      report.Item(Verdict::Ok, "bank " + bank.name,
                  bank.source + " (mode " + Mode(st.st_mode) + ", owner uid " +
                      std::to_string(st.st_uid) + ")");
    CheckBank(report, bank, kFileSettingNames);
  }
  return true;
}

// Reports on the fonts, the dialog module, the Qt platform plugin and the display. A failed item
// does not stop the next ones, so one run shows all that is wrong; only a session without a
// display ends the function early, and that item is the last.
void CheckDesktop(Report& report) {
  std::string families;
  // A popen that fails, a missing fc-list and an empty list all leave `families` empty and end in
  // the same Fail. Lines longer than the buffer arrive in pieces, which appending joins again.
  if (FILE* p = popen("fc-list :lang=zh-tw family 2>/dev/null", "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) families += buffer;
    pclose(p);
  }
  // fc-list prints a line for each match, and the first is enough as proof; without a newline
  // substr takes the whole text.
  if (families.empty())
    report.Item(Verdict::Fail, "fonts", "no font for Traditional Chinese",
                "install fonts-arphic-uming (or another font with zh-tw coverage)");
  else
    report.Item(Verdict::Ok, "fonts", families.substr(0, families.find('\n')));

  // Loaded as the host loads it, so that a toolkit library it needs and lacks is named too.
  const std::string module = platform::ExecutableDirectory() + "/" + dialogs::kQtModuleFileName;
  if (platform::DynamicLibrary::Open(module, true))
    report.Item(Verdict::Ok, "dialog module", module);
  else
    report.Item(Verdict::Fail, "dialog module", platform::LastLoadFailure(),
                "reinstall the kolvane package");

  // The folders are searched in this order, those from Qt's environment variables first. An empty
  // variable is skipped: an empty QT_PLUGIN_PATH would otherwise add "/platforms" at the root.
  std::vector<std::string> folders;
  if (const char* v = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); v && *v) folders.push_back(v);
  if (const char* v = std::getenv("QT_PLUGIN_PATH"); v && *v)
    folders.push_back(std::string(v) + "/platforms");
  // The library folder is taken from the PC/SC library's path: for DIR/libpcsclite.so.1 the
  // plugins are looked for in DIR/qt6/plugins/platforms.
  const std::string libDir =
      std::filesystem::path(platform::DefaultPcscLibrary()).parent_path().string();
  folders.push_back(libDir + "/qt6/plugins/platforms");
  std::string found;
  // The test for an empty `found` keeps the first hit: an earlier folder wins over a later one,
  // and within a folder xcb wins over Wayland.
  for (const auto& folder : folders)
    for (const char* plugin : {"libqxcb.so", "libqwayland-generic.so"})
      if (found.empty() && access((folder + "/" + plugin).c_str(), R_OK) == 0)
        found = folder + "/" + plugin;
  // The library folder is added unconditionally, so back() always has an element to return.
  if (found.empty())
    report.Item(Verdict::Fail, "Qt platform plugin", "none found in " + folders.back(),
                "install libqt6gui6 (it holds the xcb platform plugin)");
  else
    report.Item(Verdict::Ok, "Qt platform plugin", found);
  // A variable that is set but empty counts as set here; whether the display works is left to
  // CheckDisplay.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    report.Item(Verdict::Warn, "display", "no DISPLAY or WAYLAND_DISPLAY here",
                "the dialogs need the desktop session the browser runs in");
    return;
  }
  const DisplayCheck display = CheckDisplay();
  // The last branch takes the outcomes left over, NotSet among them. One of the two variables is
  // set by now, so that is the case of, say, WAYLAND_DISPLAY alone with QT_QPA_PLATFORM set to
  // xcb.
  if (display.outcome == DisplayCheck::Outcome::Opened)
    report.Item(Verdict::Ok, "display", display.display + " opens");
  else if (display.outcome == DisplayCheck::Outcome::Failed)
    report.Item(Verdict::Fail, "display", "cannot open " + display.display + ": " + display.why,
                kDisplayFix);
  else if (display.outcome == DisplayCheck::Outcome::Other)
    report.Item(Verdict::Warn, "display", display.display + " is neither X nor Wayland",
                "unset QT_QPA_PLATFORM, or set it to wayland or xcb");
  else
    report.Item(Verdict::Warn, "display", "QT_QPA_PLATFORM asks for X, and no DISPLAY is set here",
                kDisplayFix);
}

// Not a failure: the cardholder may have installed the extension by hand.
void CheckPackagedExtensions(Report& report, const std::string& root) {
  // An empty list adds no item to the report.
  for (const ExtensionInstall& e : PackagedExtensions(root))
    report.Item(e.installed ? Verdict::Ok : Verdict::Warn, e.browser + " packaged extension",
                e.detail, e.fix);
}

}  // namespace

int RunDoctor(int argc, char** argv) {
  ParsedArgs args;
  if (!ParseArgs(argc, argv, 1, {"--root"}, {}, args) || !args.positional.empty())
    return Usage(kUsage, false);
  if (args.help) return Usage(kUsage, true);
  // The root reaches only the browser and extension checks; settings, cards and desktop are those
  // of the running system.
  std::string root;
  if (auto value = args.values.find("--root"); value != args.values.end()) {
    root = value->second;
    if (!ParseRoot(root)) return Usage(kUsage, false);
  }
  Report report;
  platform::Settings settings;
  // The result is not used: the later checks run even after a failure, with `settings` as loading
  // left it, so one run covers every group.
  CheckSettings(report, settings);
  CheckCards(report, settings, kPcscdFixes);
  CheckDesktop(report);
  CheckBrowsers(report, root);
  CheckPackagedExtensions(report, root);
  // Failed() decides both the closing line and the exit status, so it is asked only after the last
  // check has reported.
  std::printf(report.Failed() ? "something is wrong: see the FAIL lines\n" : "all checks passed\n");
  return report.Failed() ? 1 : 0;
}

}  // namespace kolvane::cli
