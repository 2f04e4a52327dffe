#include "platform/settings.h"

#include <set>
#include <sstream>
#include <string_view>

#include "base/hex.h"
#include "platform/origin.h"
#include "platform/windows/scoped_registry_key.h"
#include "platform/windows/system.h"
#include "platform/windows/win32.h"

namespace kolvane::platform {
namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Kolvane";
// A value larger than this is no setting of ours.
constexpr DWORD kMaxValueSize = 64 * 1024;
// Far above the banks one cardholder uses.
constexpr size_t kMaxBanks = 64;

using windows::ScopedRegistryKey;

// `key` is a path below HKEY_LOCAL_MACHINE: the settings key or one bank's.
void ReportMalformed(const std::string& key, const char* name, const std::string& why) {
  // Only the value's name and the kind of fault: never the value.
  windows::DebugMessage("HKEY_LOCAL_MACHINE\\" + key + "\\" + name + ": treated as absent: " + why);
}

// A key in both views of the registry, the 64-bit one first. On 64-bit Windows this 32-bit
// module is otherwise shown SOFTWARE\WOW6432Node\Kolvane under that name, and a value written
// by 64-bit tools or a policy would never be seen. On 32-bit Windows both are the one key.
struct SettingsKeys {
  std::string path;  // below HKEY_LOCAL_MACHINE
  ScopedRegistryKey views[2];
  explicit SettingsKeys(std::string keyPath, REGSAM rights = KEY_QUERY_VALUE)
      : path(std::move(keyPath)) {
    const REGSAM access[] = {rights | KEY_WOW64_64KEY, rights | KEY_WOW64_32KEY};
    for (int i = 0; i < 2; ++i)
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access[i], views[i].Out());
  }
  bool Found() const { return views[0].Get() || views[1].Get(); }
  // The first view whose key holds `name`; none when neither does.
  HKEY Holding(const char* name) const {
    for (const ScopedRegistryKey& view : views) {
      if (view.Get() && RegQueryValueExA(view.Get(), name, nullptr, nullptr, nullptr, nullptr) !=
                            ERROR_FILE_NOT_FOUND)
        return view.Get();
    }
    return nullptr;
  }
};

// A REG_SZ value into `out` (a buffer wiped by the caller: it may hold the master key), from the
// 64-bit view when it holds the value, else from the 32-bit one. False when the value is absent,
// or is no string (said as such).
bool ReadString(const SettingsKeys& keys, const char* name, std::string& out) {
  HKEY key = keys.Holding(name);
  if (!key) return false;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  if (rc == ERROR_SUCCESS && type == REG_SZ && size <= kMaxValueSize) {
    out.assign(size, '\0');
    rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &size);
    if (rc == ERROR_SUCCESS && type == REG_SZ) {
      out.resize(std::min<size_t>(size, out.size()));
      while (!out.empty() && out.back() == '\0') out.pop_back();
      return true;
    }
  }
  ReportMalformed(keys.path, name, "not a string value");
  return false;
}

// One bank's MasterKey and AllowedOrigins; a malformed value is treated as absent.
void ReadBank(const SettingsKeys& keys, Bank& bank) {
  bank.source = "HKEY_LOCAL_MACHINE\\" + keys.path;
  std::string text;
  if (ReadString(keys, "MasterKey", text)) {
    MasterKeyBytes bytes;
    if (text.size() == 2 * bytes.size() && base::HexToBytes(text, bytes.data(), bytes.size()))
      bank.masterKey = bytes;
    else
      ReportMalformed(keys.path, "MasterKey", "not 32 hexadecimal digits");
  }
  base::Wipe(text);

  if (ReadString(keys, "AllowedOrigins", text)) {
    std::istringstream words(text);
    std::vector<std::string> origins;
    std::string origin;
    bool good = true;
    for (int word = 1; good && words >> origin; ++word) {
      good = IsOrigin(origin);
      if (good)
        origins.push_back(origin);
      else
        ReportMalformed(
            keys.path, "AllowedOrigins",
            "word " + std::to_string(word) + " is not an origin (scheme://host[:port])");
    }
    if (good) bank.allowedOrigins = std::move(origins);
  }
}

// The names of the banks' own keys under `banks`, in either view, sorted, at most a bound.
std::vector<std::string> BankNames(const SettingsKeys& banks) {
  std::set<std::string> names;
  for (const ScopedRegistryKey& view : banks.views) {
    if (!view.Get()) continue;
    char name[256];
    for (DWORD index = 0; names.size() < kMaxBanks; ++index) {
      DWORD length = sizeof name;
      if (RegEnumKeyExA(view.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      names.emplace(name, length);
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace

std::string SettingsPath() { return std::string("HKEY_LOCAL_MACHINE\\") + kSettingsKey; }

std::string DefaultPcscLibrary() { return windows::SystemPcscLibraryPath(); }

bool LoadSettings(Settings& out, std::string& error) {
  error.clear();
  out = Settings{};
  out.file = SettingsPath();
  out.pcscLibrary = DefaultPcscLibrary();
  out.codePage = windows::ThreadAnsiCodePage();
  out.MainBank().source = out.file;

  const SettingsKeys keys(kSettingsKey);
  if (!keys.Found())
    return true;  // no key: every setting has its default (no master key, no origin)
  out.fileFound = true;
  ReadBank(keys, out.MainBank());

  const std::string banksPath = std::string(kSettingsKey) + "\\Banks";
  for (const std::string& name : BankNames(SettingsKeys(banksPath, KEY_ENUMERATE_SUB_KEYS))) {
    Bank bank;
    bank.name = name;
    ReadBank(SettingsKeys(banksPath + "\\" + name), bank);
    out.banks.push_back(std::move(bank));
  }
  // Two banks listing one page would leave the page's key to chance: then no page is allowed.
  if (std::string shared = SharedOriginFault(out.banks); !shared.empty()) {
    windows::DebugMessage(shared + "; no page may use the component until one of them drops it");
    for (Bank& bank : out.banks) bank.allowedOrigins.clear();
  }
  return true;
}

}  // namespace kolvane::platform
