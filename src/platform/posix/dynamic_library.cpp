#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/last_error.h"
#include "platform/posix/trusted_file.h"

namespace kolvane::platform {
namespace {

thread_local std::string t_loadFailure;

// Keeps the reason for LastLoadFailure() and says it on standard error.
void Fail(uint32_t code, std::string reason) {
  t_loadFailure = std::move(reason);
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, t_loadFailure.c_str());
  SetLastError(code);
}

// The loader's text for the failure it just had (dlerror() is per thread and read once).
std::string LoaderText() {
  const char* text = dlerror();
  return text ? text : "unknown loader error";
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& absolutePath,
                                                     bool stayLoaded) {
  // Only absolute paths: a bare name would make the loader search its directories.
  if (absolutePath.empty() || absolutePath.front() != '/') {
    Fail(kErrorModNotFound, "cannot load '" + absolutePath + "': not an absolute path");
    return nullptr;
  }
  // Code that someone else could have written or put there is never run.
  TrustedFile file = OpenTrustedFile(absolutePath);
  if (file.outcome != TrustedFile::Outcome::Opened) {
    Fail(kErrorModNotFound, "cannot load " + absolutePath + ": " + file.reason);
    return nullptr;
  }
  // Every folder on the resolved path is the user's or root's, so nobody else can put another
  // file there between the check and the load.
  void* handle =
      dlopen(file.path.c_str(), RTLD_NOW | RTLD_LOCAL | (stayLoaded ? RTLD_NODELETE : 0));
  if (handle == nullptr) {
    Fail(kErrorModNotFound, "cannot load " + absolutePath + ": " + LoaderText());
    return nullptr;
  }
  return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(m_handle); }

void* DynamicLibrary::Symbol(const char* name) const {
  (void)dlerror();
  void* symbol = dlsym(m_handle, name);
  if (symbol == nullptr) Fail(kErrorProcNotFound, LoaderText());
  return symbol;
}

const std::string& LastLoadFailure() { return t_loadFailure; }

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return {};
  std::string full(path, static_cast<size_t>(n));
  auto slash = full.rfind('/');
  return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

}  // namespace kolvane::platform
