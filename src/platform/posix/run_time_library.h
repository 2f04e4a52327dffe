#pragma once
#include <dlfcn.h>

#include <mutex>

namespace kolvane::platform {

// Binds the symbol `name` of a dlopen handle into `out`; false when it is missing.
template <typename Function>
bool BindSymbol(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

// The entry table `Table` that `load` fills, filled on the first call for the process (a call
// made meanwhile on another thread waits for it); nullptr when `load` failed, on every call
// then. Nothing of it needs destroying, so it may be used until the process ends.
template <typename Table, bool (*load)(Table&)>
const Table* LoadOnce() {
  static std::once_flag once;
  static Table table{};
  static bool ok = false;
  std::call_once(once, [] { ok = load(table); });
  return ok ? &table : nullptr;
}

}  // namespace kolvane::platform
