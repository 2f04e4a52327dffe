#include "host/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kolvane::host {

Stream StandardInput() { return Stream{STDIN_FILENO}; }
Stream StandardOutput() { return Stream{STDOUT_FILENO}; }

size_t ReadSome(Stream in, char* buf, size_t n) {
  for (;;) {
    ssize_t r = read(static_cast<int>(in.native), buf, n);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 ? static_cast<size_t>(r) : 0;
  }
}

size_t WriteSome(Stream out, const char* buf, size_t n) {
  for (;;) {
    ssize_t w = write(static_cast<int>(out.native), buf, n);
    if (w < 0 && errno == EINTR) continue;
    return w > 0 ? static_cast<size_t>(w) : 0;
  }
}

bool InputQuietFor(Stream in, std::chrono::milliseconds timeout) {
  pollfd input{static_cast<int>(in.native), POLLIN, 0};
  return poll(&input, 1, static_cast<int>(timeout.count())) == 0;
}

}  // namespace kolvane::host
