#pragma once
#include <memory>
#include <string>

namespace kolvane::platform {

// A shared library loaded by absolute path, only when it can be trusted as OpenTrustedFile
// says. Failures leave the Win32 code in the last error: 126 when the library cannot be loaded
// or is refused, 127 when a symbol is missing; and why in LastLoadFailure(), which is also said
// on standard error, since a code alone does not tell a missing file from a missing dependency.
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

// Why the last failed Open or Symbol of this thread failed, for a person: "cannot load PATH:
// DETAIL", DETAIL being the loader's own text (dlerror()) or why the file was not opened; for a
// symbol the loader's text, which names the library and the symbol. Empty until one failed.
const std::string& LastLoadFailure();

// The folder holding the running executable, for modules that ship beside it.
std::string ExecutableDirectory();

}  // namespace kolvane::platform
