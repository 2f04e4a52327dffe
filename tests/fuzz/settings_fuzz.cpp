// The settings file, read from disk as the host reads it, and the origins it allows.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/origin.h"
#include "platform/settings.h"

using namespace kolvane;

namespace {

// One file of this process's own, mode 0600, rewritten for each input.
const std::string& SettingsFilePath() {
  static const std::string path = [] {
    char folder[] = "/tmp/kolvane-fuzz-settings-XXXXXX";
    KOLVANE_FUZZ_CHECK(mkdtemp(folder) != nullptr);
    return std::string(folder) + "/kolvane.conf";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = SettingsFilePath();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  KOLVANE_FUZZ_CHECK(fd >= 0);
  KOLVANE_FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
  close(fd);

  platform::Settings settings;
  std::string error;
  if (!platform::LoadSettingsFrom(path, settings, error)) {
    KOLVANE_FUZZ_CHECK(error.compare(0, path.size(), path) == 0);
    return 0;
  }
  KOLVANE_FUZZ_CHECK(settings.fileFound && error.empty());
  for (const std::string& origin : settings.MainBank().allowedOrigins) {
    KOLVANE_FUZZ_CHECK(platform::IsOrigin(origin));
    KOLVANE_FUZZ_CHECK(platform::OriginAllowed(origin, settings.MainBank().allowedOrigins));
  }
  return 0;
}
