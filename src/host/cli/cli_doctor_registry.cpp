// kolvane doctor on Windows: the smart card service, readers and cards, the settings keys, each
// browser's registration and Kolvane.DLL's, item by item, with the fix.
#include <algorithm>
#include <cctype>

#include "host/cli/cli_support.h"
#include "host/cli/doctor_cards.h"
#include "host/cli/doctor_report.h"
#include "host/cli/doctor_settings.h"
#include "host/cli/manifest_registry.h"
#include "host/cli/native_host_manifest.h"
#include "host/cli/subcommands.h"
#include "platform/windows/scoped_registry_key.h"

namespace kolvane::cli {
namespace {

using platform::windows::ScopedRegistryKey;

constexpr char kUsage[] =
    "Usage: kolvane doctor\n\n"
    "Checks, and tells how to fix: the smart card service, readers and cards, the settings in\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane (MasterKey, AllowedOrigins, the banks' keys below\n"
    "Banks; both registry views), each browser's registration (its key, the manifest it names\n"
    "and the host that names) and Kolvane.DLL's COM registration. Exit status 1 when an item\n"
    "failed (warnings alone give 0).\n";

constexpr char kSettingsKey[] = "SOFTWARE\\Kolvane";
constexpr char kProgId[] = "Kolvane.Vorn";

// Tells whether the key opens in the given registry view. On 64-bit Windows the two views of
// SOFTWARE are separate, so the view is named and not left to this program's own bitness. A key
// that exists but may not be read counts as absent.
bool KeyInView(HKEY root, const std::string& path, REGSAM view) {
  ScopedRegistryKey key;
  return RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_QUERY_VALUE | view, key.Out()) ==
         ERROR_SUCCESS;
}

// A key's default value (or `name`'s), in the given view; empty when absent.
std::string StringValue(HKEY root, const std::string& path, REGSAM view,
                        const wchar_t* name = nullptr) {
  ScopedRegistryKey key;
  if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_QUERY_VALUE | view, key.Out()) !=
      ERROR_SUCCESS)
    return "";
  wchar_t value[1024] = {};
  // Registry strings may be stored without their ending zero, so the size offered leaves out the
  // last of the 1024 characters, which stays zero from the initialiser. A value above 2046 bytes
  // does not fit and gives the empty string, as an absent one does.
  DWORD type = 0, size = sizeof value - sizeof(wchar_t);
  if (RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return "";
  // `size` now holds the bytes read. "C:\a" stored with its zero is 10 bytes, so 5 characters, of
  // which wcsnlen keeps 4.
  std::wstring text(value, wcsnlen(value, size / sizeof(wchar_t)));
  if (type == REG_EXPAND_SZ) {
    wchar_t expanded[1024] = {};
    if (ExpandEnvironmentStringsW(text.c_str(), expanded, 1023)) text = expanded;
  }
  // wchar_t has 16 bits on Windows, so a copy unit by unit keeps surrogate pairs whole.
  return platform::Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

// Reports on the settings key and then on each bank in it. A load error or a missing key ends the
// function after one item, since there is nothing left to judge bank by bank; RunDoctor goes on
// with the other groups all the same.
void CheckSettings(Report& report, platform::Settings& settings) {
  const bool view64 = KeyInView(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_WOW64_64KEY);
  const bool view32 = KeyInView(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_WOW64_32KEY);
  std::string error;
  if (!platform::LoadSettings(settings, error)) {
    report.Item(Verdict::Fail, "settings", error,
                "correct what is named: a page's origin may be listed by one bank only");
    return;
  }
  // One view is enough; only when the key is in neither is it reported as missing.
  if (!view64 && !view32) {
    report.Item(Verdict::Fail, "settings", "no key HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane",
                "install your bank's Kolvane MSI, or create the key with MasterKey and "
                "AllowedOrigins (reg add HKLM\\SOFTWARE\\Kolvane /v MasterKey /d HEX /reg:64)");
    return;
  }
  report.Item(Verdict::Ok, "settings",
              std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kolvane in the ") +
                  (view64 && view32 ? "64-bit and the 32-bit view (the 64-bit one counts first)"
                   : view64         ? "64-bit view"
                                    : "32-bit view"));
  // Beside the banks' own keys the flat key may leave the key and origins to them.
  const platform::Bank& main = settings.MainBank();
  // A lone main bank is checked even when blank, so that missing values show up as items.
  if (settings.banks.size() == 1 || main.masterKey || !main.allowedOrigins.empty())
    CheckBank(report, main, kRegistrySettingNames);
  // Entry 0 is the main bank, handled above, so the others start at 1.
  for (size_t i = 1; i < settings.banks.size(); ++i) {
    report.Item(Verdict::Ok, "bank " + settings.banks[i].name, settings.banks[i].source);
    CheckBank(report, settings.banks[i], kRegistrySettingNames);
  }
}

// Says what is wrong with the host path of a manifest, or returns an empty string when nothing is.
// CheckBrowsers passes it to ManifestProblem as the test for the host. The form of the path is
// judged before the disk is asked.
std::string HostProblem(const std::string& host) {
  // Asks for a letter, a colon and a slash: "C:\K\h.exe" passes, while "h.exe", "C:h.exe" and a
  // path that starts with two backslashes do not. The size is tested first so that the three
  // characters exist.
  const bool full = host.size() > 2 && std::isalpha(static_cast<unsigned char>(host[0])) &&
                    host[1] == ':' && (host[2] == '\\' || host[2] == '/');
  if (!full) return "its path is not a full path";
  std::string lower = host;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Without the length test, size() - 4 would wrap around for a shorter text. The lower-case copy
  // lets ".EXE" pass; the messages and the file test keep the spelling given.
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".exe") != 0)
    return host + " is no program (.exe)";
  if (!IsFile(host)) return host + " is not there";
  return "";
}

// The browsers read the per-user key first, then the machine's: the first one there counts.
void CheckBrowsers(Report& report) {
  // Becomes true only for a browser whose key, manifest and host all passed, so the final item can
  // tell whether at least one browser works.
  bool any = false;
  for (const HostKey& key : HostKeys()) {
    const RegistryRoot* root = nullptr;
    std::optional<std::string> manifest;
    // Once `root` is set, the machine's value is no longer read and cannot overwrite `manifest`. A
    // broken per-user key thus fails the item even when the machine's key is good.
    for (const RegistryRoot* r : {&kUserRoot, &kMachineRoot})
      if (!root && (manifest = RegisteredManifest(*r, key))) root = r;
    const std::string item = std::string(key.description) + " registration";
    // The command repairs the key that counts: --system is added only when that is the machine's.
    // With no key at all it is the per-user form.
    const std::string command = std::string("kolvane register --browser ") + key.browser +
                                (root == &kMachineRoot ? " --system (as an administrator)" : "");
    if (!root) {
      // Only a warning, since the cardholder may bank with another browser; when none works, the
      // item after the loop fails.
      report.Item(Verdict::Warn, item,
                  std::string("no key ") + key.key + " per user or for the machine",
                  command + ", if the cardholder banks with " + key.description);
      continue;
    }
    const std::string where = std::string(root->name) + "\\" + key.key;
    if (manifest->empty()) {
      report.Item(Verdict::Fail, item, where + " has no manifest path as its default value",
                  command);
      continue;
    }
    const auto text = ReadSmallFile(*manifest);
    if (!text) {
      report.Item(Verdict::Fail, item, where + " names " + *manifest + ", which is not there",
                  command);
      continue;
    }
    // ManifestProblem judges the text by the browser's family, as the Chromium family and Firefox
    // use different manifest forms.
    if (std::string problem = ManifestProblem(key.family, *text, HostProblem); !problem.empty()) {
      report.Item(Verdict::Fail, item, *manifest + ": " + problem, command);
      continue;
    }
    any = true;
    report.Item(Verdict::Ok, item, where + " -> " + *manifest);
  }
  if (!any)
    report.Item(Verdict::Fail, "browsers", "no browser can start kolvane-host.exe",
                "kolvane register (or install the Kolvane MSI)");
}

// The DLL is a 32-bit server: its registration is in the 32-bit view of HKEY_CLASSES_ROOT.
void CheckComServer(Report& report) {
  // Follows the registration as COM does, from the ProgID to the CLSID and on to the DLL's path,
  // and stops at the first broken link, because each step needs the value found before it.
  const std::string fix = "regsvr32 Kolvane.DLL (or install the Kolvane MSI again)";
  const std::string clsid =
      StringValue(HKEY_CLASSES_ROOT, std::string(kProgId) + "\\CLSID", KEY_WOW64_32KEY);
  if (clsid.empty()) {
    report.Item(Verdict::Fail, "Kolvane.DLL", "ProgID Kolvane.Vorn is not registered", fix);
    return;
  }
  // The registered text includes the braces, so they are added to the expected id; hex digits may
  // be in either case, hence the comparison without case.
  if (_stricmp(clsid.c_str(), "{" KOLVANE_CLSID_TEXT "}") != 0) {
    report.Item(Verdict::Fail, "Kolvane.DLL",
                "Kolvane.Vorn names " + clsid + ", not Kolvane's class {" KOLVANE_CLSID_TEXT "}",
                fix);
    return;
  }
  const std::string server =
      StringValue(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", KEY_WOW64_32KEY);
  if (server.empty()) {
    report.Item(Verdict::Fail, "Kolvane.DLL", "CLSID\\" + clsid + " has no InprocServer32", fix);
  } else if (!IsFile(server)) {
    report.Item(Verdict::Fail, "Kolvane.DLL",
                "InprocServer32 names " + server + ", which is not there", fix);
  } else {
    report.Item(Verdict::Ok, "Kolvane.DLL", std::string(kProgId) + " -> " + server);
  }
}

}  // namespace

// Takes no options but help. The settings are loaded first because the card check uses them, and a
// failed group does not keep the next from running.
int RunDoctor(int argc, char** argv) {
  ParsedArgs args;
  if (!ParseArgs(argc, argv, 1, {}, {}, args) || !args.positional.empty())
    return Usage(kUsage, false);
  if (args.help) return Usage(kUsage, true);
  Report report;
  platform::Settings settings;
  CheckSettings(report, settings);
  CheckCards(report, settings, kSmartCardServiceFixes);
  CheckBrowsers(report);
  CheckComServer(report);
  std::printf(report.Failed() ? "something is wrong: see the FAIL lines\n" : "all checks passed\n");
  // Asked after the last check, so a failure in any group gives status 1.
  return report.Failed() ? 1 : 0;
}

}  // namespace kolvane::cli
