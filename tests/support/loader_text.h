#pragma once
#include <dlfcn.h>

#include <string>

namespace kolvane::test {

// What the loader itself says when asked to load `path`, or to find `symbol` in it; empty when
// it does not fail.
inline std::string LoaderSays(const std::string& path, const char* symbol = nullptr) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return dlerror();
  std::string said;
  if (symbol && dlsym(handle, symbol) == nullptr) said = dlerror();
  dlclose(handle);
  return said;
}

}  // namespace kolvane::test
