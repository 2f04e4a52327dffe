#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kolvane::host {

// One end of the pipes a browser starts the host with: a file descriptor on POSIX, a HANDLE on
// Windows, held as an integer so that the shared code needs neither system's headers. The host
// does not own its standard streams: nothing here closes one.
struct Stream {
  std::intptr_t native;
};

Stream StandardInput();
Stream StandardOutput();
// Up to `n` bytes into `buf`: how many came, 0 at end of input (or when reading fails).
size_t ReadSome(Stream in, char* buf, size_t n);
// Some of the `n` bytes of `buf`: how many went, 0 when the output is gone.
size_t WriteSome(Stream out, const char* buf, size_t n);
// True when no input comes within `timeout`; false as soon as some does, or the input ends.
bool InputQuietFor(Stream in, std::chrono::milliseconds timeout);

}  // namespace kolvane::host
