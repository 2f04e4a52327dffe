#pragma once
// The registry script's grammar, apart from the registry it is applied to: the DLL applies the
// entries, the installer's generator writes them as the package's own rows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane::com {

// What unregistration does with a key of the script.
enum class RemovalRule {
  WhenEmpty,   // its value is deleted, then the key when nothing is left in it (a plain key)
  Never,       // never removed (NoRemove)
  Force,       // deleted with its whole subtree, at registration too before it is written
               // (ForceRemove)
  WithParent,  // goes with a ForceRemove key above it
};

// One key of the script under HKEY_CLASSES_ROOT, or one value of it when `data` is set (the
// default value when `valueName` is empty).
struct RegistryEntry {
  RemovalRule rule = RemovalRule::WhenEmpty;
  std::string key;
  std::string valueName;
  std::optional<std::string> data;
};

// The registry script grammar of Windows' COM registrar, as far as the module uses it: a block
// "HKCR { ... }" of keys, each "[NoRemove|ForceRemove] NAME [= s 'TEXT'] [{ ... }]", whose block
// holds its subkeys and its named values "val NAME = s 'TEXT'" ('' stands for a quote). The
// entries come out in the script's order, a key before its values and subkeys. False for any
// other script.
bool ParseRegistryScript(std::string_view script, std::vector<RegistryEntry>& out);

}  // namespace kolvane::com
