#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/last_error.h"
#include "platform/trusted_file.h"

namespace kolvane::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& absolutePath,
                                                     bool stayLoaded) {
  // Only absolute paths: a bare name would make the loader search its directories.
  if (absolutePath.empty() || absolutePath.front() != '/') {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  // Code that someone else could have written or put there is never run.
  TrustedFile file = OpenTrustedFile(absolutePath);
  if (file.outcome != TrustedFile::Outcome::Opened) {
    ReportRefusal(file);
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  // Every folder on the resolved path is the user's or root's, so nobody else can put another
  // file there between the check and the load.
  void* handle =
      dlopen(file.path.c_str(), RTLD_NOW | RTLD_LOCAL | (stayLoaded ? RTLD_NODELETE : 0));
  if (handle == nullptr) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(m_handle); }

void* DynamicLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(m_handle, name);
  if (symbol == nullptr) SetLastError(kErrorProcNotFound);
  return symbol;
}

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return {};
  std::string full(path, static_cast<size_t>(n));
  auto slash = full.rfind('/');
  return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

}  // namespace kolvane::platform
