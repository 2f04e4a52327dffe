#include "com/registry_script.h"

#include <cctype>
#include <set>

#include "platform/text_scan.h"
#include "platform/windows/scoped_registry_key.h"

namespace kolvane::com {
namespace {

constexpr std::string_view kModule = "%MODULE%";

// The script's words: names, "=", braces, and quoted texts (kept with their quotes).
class Words {
 public:
  explicit Words(std::string_view script) : m_rest(script) {}
  // The next word; empty at the end, or where a quoted text does not end.
  std::string_view Next() {
    while (!m_rest.empty() && platform::IsWhiteSpace(m_rest.front())) m_rest.remove_prefix(1);
    size_t end = 0;
    if (!m_rest.empty() && m_rest.front() == '\'') {
      for (end = 1; end < m_rest.size(); ++end) {
        if (m_rest[end] != '\'') continue;
        if (end + 1 < m_rest.size() && m_rest[end + 1] == '\'') {
          ++end;
          continue;
        }
        break;
      }
      if (end >= m_rest.size()) return {};
      ++end;
    } else {
      while (end < m_rest.size() && !platform::IsWhiteSpace(m_rest[end])) ++end;
    }
    std::string_view word = m_rest.substr(0, end);
    m_rest.remove_prefix(end);
    return word;
  }
  std::string_view Peek() const { return Words(*this).Next(); }

 private:
  std::string_view m_rest;
};

bool IsWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) !=
        std::tolower(static_cast<unsigned char>(keyword[i])))
      return false;
  return true;
}

// "= s 'TEXT'": the text, its quotes taken off and its doubled quotes undone.
bool ParseStringValue(Words& words, std::string& data) {
  if (words.Next() != "=" || !IsWord(words.Next(), "s")) return false;
  std::string_view quoted = words.Next();
  if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'') return false;
  quoted = quoted.substr(1, quoted.size() - 2);
  data.clear();
  for (size_t i = 0; i < quoted.size(); ++i) {
    data += quoted[i];
    if (quoted[i] == '\'') ++i;  // the second of a doubled quote
  }
  return true;
}

// The keys and values of one block, up to its closing brace; `key` is the block's own key
// (empty at the root) and `rule` its removal rule.
bool ParseBlock(Words& words, const std::string& key, RemovalRule rule,
                std::vector<RegistryEntry>& out) {
  for (;;) {
    std::string_view word = words.Next();
    if (word == "}") return true;
    if (word.empty() || word == "{" || word == "=") return false;
    if (IsWord(word, "val")) {
      RegistryEntry value{
          .rule = rule, .key = key, .valueName = std::string(words.Next()), .data = std::nullopt};
      if (key.empty() || value.valueName.empty() || !ParseStringValue(words, value.data.emplace()))
        return false;
      out.push_back(std::move(value));
      continue;
    }
    // A subkey of a ForceRemove key goes with it unless it says otherwise.
    RemovalRule own = rule == RemovalRule::Force || rule == RemovalRule::WithParent
                          ? RemovalRule::WithParent
                          : RemovalRule::WhenEmpty;
    if (IsWord(word, "NoRemove")) {
      own = RemovalRule::Never;
      word = words.Next();
    } else if (IsWord(word, "ForceRemove")) {
      own = RemovalRule::Force;
      word = words.Next();
    }
    if (word.empty() || word == "{" || word == "}" || word == "=" || word.front() == '\'')
      return false;
    RegistryEntry entry{.rule = own,
                        .key = key.empty() ? std::string(word) : key + "\\" + std::string(word),
                        .valueName = {},
                        .data = std::nullopt};
    if (words.Peek() == "=" && !ParseStringValue(words, entry.data.emplace())) return false;
    const std::string subkey = entry.key;
    out.push_back(std::move(entry));
    if (words.Peek() == "{") {
      words.Next();
      if (!ParseBlock(words, subkey, own, out)) return false;
    }
  }
}

HRESULT FromWin32(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc); }

using Key = platform::windows::ScopedRegistryKey;

LONG DeleteTree(HKEY root, const std::string& key) {
  LONG rc = RegDeleteTreeA(root, key.c_str());
  if (rc == ERROR_SUCCESS) rc = RegDeleteKeyA(root, key.c_str());
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

HRESULT Write(HKEY root, const RegistryEntry& entry) {
  Key key;
  LONG rc = RegCreateKeyExA(root, entry.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, key.Out(), nullptr);
  if (rc != ERROR_SUCCESS || !entry.data) return FromWin32(rc);
  const std::string& data = *entry.data;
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
  DWORD subKeys = 0, values = 0;
  rc = RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                        nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return FromWin32(rc);
  if (subKeys != 0 || values != 0) return S_OK;
  rc = RegDeleteKeyA(root, entry.key.c_str());
  return FromWin32(rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc);
}

}  // namespace

bool ParseRegistryScript(std::string_view script, std::vector<RegistryEntry>& out) {
  out.clear();
  Words words(script);
  std::string_view root = words.Next();
  if (!IsWord(root, "HKCR") && !IsWord(root, "HKEY_CLASSES_ROOT")) return false;
  if (words.Next() != "{") return false;
  if (!ParseBlock(words, {}, RemovalRule::WhenEmpty, out)) return false;
  return words.Next().empty();
}

HRESULT ApplyRegistryScript(const std::vector<RegistryEntry>& entries, ScriptMode mode, HKEY root) {
  if (mode == ScriptMode::Register) {
    std::set<std::string> rebuilt;
    for (const RegistryEntry& entry : entries) {
      if (entry.rule == RemovalRule::Force && rebuilt.insert(entry.key).second) {
        HRESULT hr = FromWin32(DeleteTree(root, entry.key));
        if (FAILED(hr)) return hr;
      }
      HRESULT hr = Write(root, entry);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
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
    for (size_t at = 0; (at = entry.data->find(kModule, at)) != std::string::npos;
         at += path.size())
      entry.data->replace(at, kModule.size(), path);
  }
  return ApplyRegistryScript(entries, mode);
}

}  // namespace kolvane::com
