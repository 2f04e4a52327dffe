/*
 * Registers the host with Windows browsers, which find a manifest through a registry key whose
 * default value is the manifest's path. The functions read, write and delete such keys, and handle
 * the files they point to. Texts are UTF-8 on the outside and are converted to UTF-16 for each
 * system call. Registry access goes through one view throughout, so a key written here is the one
 * later read or deleted.
 */
#include "host/cli/manifest_registry.h"

#include <cstdio>

#include "host/cli/native_host_manifest.h"
#include "platform/dynamic_library.h"
#include "platform/utf.h"
#include "platform/windows/scoped_handle.h"
#include "platform/windows/scoped_local_memory.h"
#include "platform/windows/scoped_registry_key.h"

namespace kolvane::cli {
namespace {

using platform::windows::ScopedFileHandle;
using platform::windows::ScopedRegistryKey;

// What kolvane.exe writes goes to the 64-bit view, which 64-bit browsers read; on 32-bit Windows
// the flag is ignored.
constexpr REGSAM kView = KEY_WOW64_64KEY;
// Software itself is never deleted, however empty; the keys below it that register made are.
constexpr int kLowestDeleted = 1;  // backslashes in Software\Google

// wchar_t has 16 bits on Windows, so the units can be copied one for one in both directions.
std::string Narrow(const std::wstring& wide) {
  return platform::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// A key that cannot be opened or queried counts as not empty, so in doubt it is kept. A default
// value that is set counts among the values.
bool IsEmptyKey(HKEY parent, const std::wstring& path) {
  ScopedRegistryKey key;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_QUERY_VALUE | kView, key.Out()) != ERROR_SUCCESS)
    return false;
  DWORD subkeys = 0, values = 0;
  return RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                          nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys == 0 && values == 0;
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string DefaultHostPath() { return platform::ExecutableDirectory() + "\\kolvane-host.exe"; }

// The system allocates the text and `text` owns it. Line ends, spaces and full stops are cut from
// its end so that it fits inside a sentence: code 5 gives "Access is denied (error 5)" on an
// English system. Without a text, the number stands alone.
std::string SystemReason(DWORD code) {
  platform::windows::ScopedLocalWideText text;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(text.Out()), 0, nullptr);
  std::wstring reason = n && text.Get() ? std::wstring(text.Get(), n) : std::wstring();
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ' || reason.back() == L'.'))
    reason.pop_back();
  char number[32];
  std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
  return reason.empty() ? number : Narrow(reason) + " (" + number + ")";
}

// Two kinds of absence are kept apart: nullopt when the key cannot be opened, and an empty string
// when the key is there but its default value is missing, of another type or too large.
std::optional<std::string> RegisteredManifest(const RegistryRoot& root, const HostKey& key) {
  ScopedRegistryKey opened;
  if (RegOpenKeyExW(root.key, Wide(key.key).c_str(), 0, KEY_QUERY_VALUE | kView, opened.Out()) !=
      ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(opened.Get(), nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ || size > 64 * 1024)
    return std::string();
  // Registry strings need not end in a zero, so there is room for one more character, filled with
  // zero: 10 bytes of data give 6 characters. wcsnlen then cuts at the first zero, whether stored
  // or added.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegQueryValueExW(opened.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                       &size) != ERROR_SUCCESS)
    return std::string();
  value.resize(wcsnlen(value.c_str(), value.size()));
  return Narrow(value);
}

bool WriteHostKey(const RegistryRoot& root, const HostKey& key, const std::string& manifestPath,
                  std::string& error) {
  ScopedRegistryKey created;
  // Creates missing parent keys too, and opens the key if it is already there, so registering
  // again replaces the path.
  LONG rc = RegCreateKeyExW(root.key, Wide(key.key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE | kView, nullptr, created.Out(), nullptr);
  if (rc == ERROR_SUCCESS) {
    const std::wstring value = Wide(manifestPath);
    // A null name means the default value. The size is in bytes and includes the closing zero: a
    // path of 4 characters is 10 bytes.
    rc = RegSetValueExW(created.Get(), nullptr, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  if (rc != ERROR_SUCCESS) error = SystemReason(static_cast<DWORD>(rc));
  return rc == ERROR_SUCCESS;
}

// Succeeds once the host's own key is gone. A key that does not exist is a failure, with the
// system's reason in `error`.
bool DeleteHostKey(const RegistryRoot& root, const HostKey& key, std::string& error) {
  std::wstring path = Wide(key.key);
  LONG rc = RegDeleteKeyExW(root.key, path.c_str(), kView, 0);
  if (rc != ERROR_SUCCESS) {
    error = SystemReason(static_cast<DWORD>(rc));
    return false;
  }
  // Climbs one level at a time and deletes parents left empty. From Software\A\B\C it tries
  // Software\A\B, then Software\A; Software has no backslash, so its depth 0 stops the loop. A
  // parent that holds another subkey or value stops it earlier, which keeps other programs'
  // entries.
  for (size_t cut = path.rfind(L'\\'); cut != std::wstring::npos; cut = path.rfind(L'\\')) {
    path.resize(cut);
    int depth = 0;
    for (wchar_t c : path) depth += c == L'\\';
    if (depth < kLowestDeleted || !IsEmptyKey(root.key, path)) break;
    // Tidying up is optional: a parent that cannot be deleted ends the climb, not the success.
    if (RegDeleteKeyExW(root.key, path.c_str(), kView, 0) != ERROR_SUCCESS) break;
  }
  return true;
}

std::string ManifestPathFor(const HostKey& key, const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of("\\/");
  return (slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash)) + "\\" +
         key.manifest;
}

// The limit is tested before each block, so the text can run past it by up to 4095 bytes. An empty
// file gives an empty string, a file that cannot be opened gives nullopt.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  ScopedFileHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (text.size() < limit && ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
    text.append(buffer, n);
  return text;
}

// Writes a temporary file and renames it over the target, so a reader finds the old text or the
// new one, not a part. It lies in the target's folder, which keeps the rename on one volume.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::wstring temporary;
  ScopedFileHandle out;
  // The attempt number is part of the name, so a name already taken leads to another one; other
  // errors would repeat and end the loop at once.
  for (int attempt = 0; attempt < 8 && out.Get() == INVALID_HANDLE_VALUE; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%lx.%llx.%d",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(GetTickCount64()), attempt);
    temporary = Wide(path + suffix);
    // CREATE_NEW: never a file, or a link, that someone else put there.
    out = ScopedFileHandle(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (out.Get() == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (out.Get() == INVALID_HANDLE_VALUE) {
    error = "cannot create a new file beside it: " + SystemReason(GetLastError());
    return false;
  }
  DWORD written = 0;
  // Flushed before the rename, so the final name does not come to stand for data that is not yet
  // on disk.
  const bool wrote =
      WriteFile(out.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
      written == text.size() && FlushFileBuffers(out.Get());
  // Closed first because the file was opened without sharing, and the open handle would block both
  // the move and the deletion.
  out = ScopedFileHandle();
  if (!wrote || !MoveFileExW(temporary.c_str(), Wide(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The reason is read before DeleteFileW, which can set an error of its own.
    error = SystemReason(GetLastError());
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kolvane::cli
