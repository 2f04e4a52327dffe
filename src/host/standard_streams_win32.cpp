#include "host/standard_streams.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace kolvane::host {
namespace {

HANDLE Handle(Stream s) { return reinterpret_cast<HANDLE>(s.native); }

// One call moves at most this much: ReadFile and WriteFile count in DWORDs.
DWORD Chunk(size_t n) {
  return static_cast<DWORD>(std::min<size_t>(n, std::numeric_limits<DWORD>::max()));
}

}  // namespace

// The browser hands its pipes over as the process's standard handles (STARTF_USESTDHANDLES);
// a program of the windows subsystem has them as well, with no console.
Stream StandardInput() {
  return Stream{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_INPUT_HANDLE))};
}
Stream StandardOutput() {
  return Stream{reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE))};
}

size_t ReadSome(Stream in, char* buf, size_t n) {
  DWORD got = 0;
  // A pipe whose writer closed fails with ERROR_BROKEN_PIPE: the end of input, as a read of none.
  if (!ReadFile(Handle(in), buf, Chunk(n), &got, nullptr)) return 0;
  return got;
}

size_t WriteSome(Stream out, const char* buf, size_t n) {
  DWORD sent = 0;
  if (!WriteFile(Handle(out), buf, Chunk(n), &sent, nullptr)) return 0;
  return sent;
}

bool InputQuietFor(Stream in, std::chrono::milliseconds timeout) {
  // An anonymous pipe cannot be waited on: it is looked into until the time is up.
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
  for (;;) {
    DWORD waiting = 0;
    // A pipe whose writer closed fails here: its end is input too.
    if (!PeekNamedPipe(Handle(in), nullptr, 0, nullptr, &waiting, nullptr) || waiting > 0)
      return false;
    if (GetTickCount64() >= until) return true;
    Sleep(1);
  }
}

}  // namespace kolvane::host
