#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_windows.h"

namespace kolvane::com {

// What unregistration does with a key of the script.
enum class RemovalRule {
  WhenEmpty,   // its value is deleted, then the key when nothing is left in it
  Never,       // never removed
  Force,       // deleted with its whole subtree (at registration too, before it is written)
  WithParent,  // goes with its parent
};

// One line of the script: a key under HKEY_CLASSES_ROOT, and a value of it when `data` is set
// (the default value when `valueName` is empty).
struct RegistryEntry {
  RemovalRule rule = RemovalRule::WhenEmpty;
  std::string key;
  std::string valueName;
  std::optional<std::string> data;
};

// Lines "RULE KEY [VALUE-NAME] [= 'DATA']" with RULE one of empty, never, force and parent;
// ";" starts a comment line. False for any other line.
bool ParseRegistryScript(std::string_view script, std::vector<RegistryEntry>& out);

enum class ScriptMode { Register, Unregister };

// Registration writes the entries in order (a force key's subtree deleted first); unregistration
// goes through them backwards, by their removal rules. S_OK or the first failure, after which
// nothing more is done.
HRESULT ApplyRegistryScript(const std::vector<RegistryEntry>& entries, ScriptMode mode,
                            HKEY root = HKEY_CLASSES_ROOT);

// The module's REGISTRY resource `id`, with %MODULE% replaced by `modulePath`, applied.
HRESULT ApplyRegistryResource(HMODULE module, int id, const std::wstring& modulePath,
                              ScriptMode mode);

}  // namespace kolvane::com
