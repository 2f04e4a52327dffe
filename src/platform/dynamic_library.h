#pragma once
#include <memory>
#include <string>

namespace kolvane::platform {

// A shared library loaded by absolute path, only when it can be trusted as OpenTrustedFile
// says (a refusal is said on standard error). Failures leave the Win32 code in the last error:
// 126 when the library cannot be loaded or is refused, 127 when a symbol is missing.
class DynamicLibrary {
 public:
  // `stayLoaded`: the library is never unloaded, for libraries (such as a toolkit) whose global
  // state cannot survive being unloaded and loaded again.
  static std::unique_ptr<DynamicLibrary> Open(const std::string& absolutePath,
                                              bool stayLoaded = false);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  void* Symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : m_handle(handle) {}
  void* m_handle;
};

// The folder holding the running executable, for modules that ship beside it.
std::string ExecutableDirectory();

}  // namespace kolvane::platform
