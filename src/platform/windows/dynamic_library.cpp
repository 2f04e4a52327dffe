/*
 * Loads DLLs by absolute path, looks up their symbols, and finds the directory of the running
 * program. Open takes one reference to the module and the destructor gives it back, so pointers
 * from Symbol must not outlive the object unless the module is pinned.
 */
#include "platform/dynamic_library.h"

#include "platform/last_error.h"
#include "platform/windows/win32.h"

namespace kolvane::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& absolutePath,
                                                     bool stayLoaded) {
  // Only absolute paths ("C:\..." or "\\server\..."): a bare name would make the loader search.
  bool absolute = (absolutePath.size() > 2 && absolutePath[1] == ':' &&
                   (absolutePath[2] == '\\' || absolutePath[2] == '/')) ||
                  absolutePath.rfind("\\\\", 0) == 0;
  if (!absolute) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  HMODULE module = LoadLibraryA(absolutePath.c_str());
  if (module == nullptr) return nullptr;  // the loader's own code stays in the last error
  if (stayLoaded) {
    // Once pinned, the module stays until the process ends, whatever FreeLibrary does; the handle
    // got here needs no release.
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, absolutePath.c_str(), &pinned);
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(m_handle)); }

void* DynamicLibrary::Symbol(const char* name) const {
  FARPROC symbol = GetProcAddress(static_cast<HMODULE>(m_handle), name);
  return reinterpret_cast<void*>(symbol);
}

std::string ExecutableDirectory() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means that the path was cut off.
  if (n == 0 || n >= MAX_PATH) return {};
  std::string full(path, n);
  size_t slash = full.find_last_of("\\/");
  // "C:\App\tool.exe" gives "C:\App", without the final separator.
  return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

}  // namespace kolvane::platform
