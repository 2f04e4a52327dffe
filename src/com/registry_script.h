#pragma once
#include <string>
#include <vector>

#include "com/com_windows.h"
#include "com/registry_grammar.h"

namespace kolvane::com {

// Applying the entries of a registry script (com/registry_grammar.h) to the registry.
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
