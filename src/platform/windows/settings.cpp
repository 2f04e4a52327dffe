#include "platform/settings.h"

#include <sstream>
#include <string_view>

#include "base/hex.h"
#include "platform/origin.h"
#include "platform/windows/system.h"
#include "platform/windows/win32.h"

namespace kolvane::platform {
namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Kolvane";
// A value larger than this is no setting of ours.
constexpr DWORD kMaxValueSize = 64 * 1024;

// The key, closed when it goes.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (m_key) RegCloseKey(m_key);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY* Out() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

void ReportMalformed(const char* name, const std::string& why) {
  // Only the value's name and the kind of fault: never the value.
  windows::DebugMessage(std::string("HKEY_LOCAL_MACHINE\\") + kSettingsKey + "\\" + name +
                        ": treated as absent: " + why);
}

// The settings key in both views of the registry, the 64-bit one first. On 64-bit Windows this
// 32-bit module is otherwise shown SOFTWARE\WOW6432Node\Kolvane under that name, and a value
// written by 64-bit tools or a policy would never be seen. On 32-bit Windows both are the one key.
struct SettingsKeys {
  RegistryKey views[2];
  SettingsKeys() {
    const REGSAM access[] = {KEY_QUERY_VALUE | KEY_WOW64_64KEY, KEY_QUERY_VALUE | KEY_WOW64_32KEY};
    for (int i = 0; i < 2; ++i)
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, access[i], views[i].Out());
  }
  bool Found() const { return views[0].Get() || views[1].Get(); }
  // The first view whose key holds `name`; none when neither does.
  HKEY Holding(const char* name) const {
    for (const RegistryKey& view : views) {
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
  ReportMalformed(name, "not a string value");
  return false;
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

  const SettingsKeys keys;
  if (!keys.Found())
    return true;  // no key: every setting has its default (no master key, no origin)
  out.fileFound = true;

  std::string text;
  if (ReadString(keys, "MasterKey", text)) {
    MasterKeyBytes bytes;
    if (text.size() == 2 * bytes.size() && base::HexToBytes(text, bytes.data(), bytes.size()))
      out.masterKey = bytes;
    else
      ReportMalformed("MasterKey", "not 32 hexadecimal digits");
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
        ReportMalformed("AllowedOrigins", "word " + std::to_string(word) +
                                              " is not an origin (scheme://host[:port])");
    }
    if (good) out.allowedOrigins = std::move(origins);
  }
  return true;
}

}  // namespace kolvane::platform
