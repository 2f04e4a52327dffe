/*
 * Builds the full path of the system's winscard.dll and writes lines to the debugger output.
 */
#include "platform/windows/system.h"

#include <cstdio>

#include "platform/windows/win32.h"

namespace kolvane::platform::windows {

std::string SystemPcscLibraryPath() {
  char directory[MAX_PATH];
  UINT n = GetSystemDirectoryA(directory, MAX_PATH);
  // When the buffer is too small, n is the size needed, so the buffer holds no usable path.
  if (n == 0 || n >= MAX_PATH) return {};
  char path[MAX_PATH];
  int written = std::snprintf(path, sizeof path, "%s\\winscard.dll", directory);
  if (written < 0 || written >= static_cast<int>(sizeof path)) {
    ::SetLastError(ERROR_BUFFER_OVERFLOW);
    return {};
  }
  return path;
}

void DebugMessage(const std::string& text) {
  OutputDebugStringA(("Kolvane: " + text + "\n").c_str());
}

}  // namespace kolvane::platform::windows
