#include "platform/settings.h"

#include <sstream>
#include <string_view>

#include "base/hex.h"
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

enum class Read { Absent, Text, Malformed };

// A REG_SZ value into `out` (a buffer wiped by the caller: it may hold the master key).
Read ReadString(HKEY key, const char* name, std::string& out) {
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_FILE_NOT_FOUND) return Read::Absent;
  if (rc != ERROR_SUCCESS || type != REG_SZ || size > kMaxValueSize) return Read::Malformed;
  out.assign(size, '\0');
  rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &size);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return Read::Malformed;
  out.resize(std::min<size_t>(size, out.size()));
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return Read::Text;
}

void ReportMalformed(const char* name, const std::string& why) {
  // Only the value's name and the kind of fault: never the value.
  windows::DebugMessage(std::string("HKEY_LOCAL_MACHINE\\") + kSettingsKey + "\\" + name +
                        ": treated as absent: " + why);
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

  RegistryKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_QUERY_VALUE, key.Out()) !=
      ERROR_SUCCESS)
    return true;  // no key: every setting has its default (no master key, no origin)
  out.fileFound = true;

  std::string text;
  switch (ReadString(key.Get(), "MasterKey", text)) {
    case Read::Absent:
      break;
    case Read::Malformed:
      ReportMalformed("MasterKey", "not a string value");
      break;
    case Read::Text: {
      MasterKeyBytes bytes;
      if (text.size() == 2 * bytes.size() && base::HexToBytes(text, bytes.data(), bytes.size()))
        out.masterKey = bytes;
      else
        ReportMalformed("MasterKey", "not 32 hexadecimal digits");
      break;
    }
  }
  base::Wipe(text);

  switch (ReadString(key.Get(), "AllowedOrigins", text)) {
    case Read::Absent:
      break;
    case Read::Malformed:
      ReportMalformed("AllowedOrigins", "not a string value");
      break;
    case Read::Text: {
      std::istringstream words(text);
      std::vector<std::string> origins;
      std::string origin;
      bool good = true;
      for (int word = 1; words >> origin; ++word) {
        if (!IsOrigin(origin)) {
          ReportMalformed("AllowedOrigins", "word " + std::to_string(word) +
                                                " is not an origin (scheme://host[:port])");
          good = false;
          break;
        }
        origins.push_back(origin);
      }
      if (good) out.allowedOrigins = std::move(origins);
      break;
    }
  }
  return true;
}

}  // namespace kolvane::platform
