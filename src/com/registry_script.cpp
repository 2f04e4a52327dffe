#include "com/registry_script.h"

#include <set>

#include "platform/windows/scoped_registry_key.h"

namespace kolvane::com {
namespace {

constexpr std::string_view kModule = "%MODULE%";

HRESULT FromWin32(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc); }

using Key = platform::windows::ScopedRegistryKey;

LONG DeleteTree(HKEY root, const std::string& key) {
  LONG rc = RegDeleteTreeA(root, key.c_str());
  if (rc == ERROR_SUCCESS) rc = RegDeleteKeyA(root, key.c_str());
  // A key that is already gone counts as deleted, so a first registration and a repeated removal
  // both succeed.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

HRESULT Write(HKEY root, const RegistryEntry& entry) {
  Key key;
  LONG rc = RegCreateKeyExA(root, entry.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, key.Out(), nullptr);
  // An entry without data only needs its key to exist.
  if (rc != ERROR_SUCCESS || !entry.data) return FromWin32(rc);
  const std::string& data = *entry.data;
  // The size of a REG_SZ value includes the terminating null: data "abc" is written as 4 bytes.
  return FromWin32(RegSetValueExA(key.Get(), entry.valueName.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(data.c_str()),
                                  static_cast<DWORD>(data.size() + 1)));
}

HRESULT RemoveWhenEmpty(HKEY root, const RegistryEntry& entry) {
  Key key;
  LONG rc = RegOpenKeyExA(root, entry.key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Out());
  if (rc == ERROR_FILE_NOT_FOUND) return S_OK;
  if (rc != ERROR_SUCCESS) return FromWin32(rc);
  if (entry.data) {
    rc = RegDeleteValueA(key.Get(), entry.valueName.c_str());
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return FromWin32(rc);
  }
  // Counted after the entry's own value is gone, so whatever remains, a subkey or another value,
  // keeps the key alive.
  DWORD subKeys = 0, values = 0;
  rc = RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                        nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return FromWin32(rc);
  if (subKeys != 0 || values != 0) return S_OK;
  rc = RegDeleteKeyA(root, entry.key.c_str());
  return FromWin32(rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc);
}

}  // namespace

HRESULT ApplyRegistryScript(const std::vector<RegistryEntry>& entries, ScriptMode mode, HKEY root) {
  if (mode == ScriptMode::Register) {
    std::set<std::string> rebuilt;
    for (const RegistryEntry& entry : entries) {
      // A force key may span several lines, and its subtree is deleted only before the first. With
      // "force K = 'a'" and then "force K V = 'b'", a second deletion would wipe the default value
      // just written.
      if (entry.rule == RemovalRule::Force && rebuilt.insert(entry.key).second) {
        HRESULT hr = FromWin32(DeleteTree(root, entry.key));
        if (FAILED(hr)) return hr;
      }
      HRESULT hr = Write(root, entry);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  // Backwards, so that subkeys listed after their parent are gone before the parent is tested for
  // being empty. Never and WithParent entries match no branch and are passed over.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    HRESULT hr = S_OK;
    if (it->rule == RemovalRule::Force)
      hr = FromWin32(DeleteTree(root, it->key));
    else if (it->rule == RemovalRule::WhenEmpty)
      hr = RemoveWhenEmpty(root, *it);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ApplyRegistryResource(HMODULE module, int id, const std::wstring& modulePath,
                              ScriptMode mode) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "REGISTRY");
  if (found == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  HGLOBAL loaded = LoadResource(module, found);
  DWORD size = SizeofResource(module, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  std::vector<RegistryEntry> entries;
  // The resource bytes carry no terminating null of their own, so the view is bounded by the
  // resource's size.
  if (!ParseRegistryScript(std::string_view(static_cast<const char*>(bytes), size), entries))
    return E_UNEXPECTED;
  // The path as the 8-bit registry functions take it (the system's ANSI code page).
  int n = WideCharToMultiByte(CP_ACP, 0, modulePath.c_str(), static_cast<int>(modulePath.size()),
                              nullptr, 0, nullptr, nullptr);
  std::string path(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, modulePath.c_str(), static_cast<int>(modulePath.size()),
                        path.data(), n, nullptr, nullptr);
  for (RegistryEntry& entry : entries) {
    if (!entry.data) continue;
    // The search resumes behind the inserted path, so text within the path is not itself searched.
    // Only data is expanded, not keys or value names.
    for (size_t at = 0; (at = entry.data->find(kModule, at)) != std::string::npos;
         at += path.size())
      entry.data->replace(at, kModule.size(), path);
  }
  return ApplyRegistryScript(entries, mode);
}

}  // namespace kolvane::com
