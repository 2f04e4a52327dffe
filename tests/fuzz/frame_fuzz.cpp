// The host's frame reader on a stream of browser bytes.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/native_messaging.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The whole input must fit the pipe, so that writing it cannot block.
  if (size > 60000) return 0;
  int fds[2];
  KOLVANE_FUZZ_CHECK(pipe(fds) == 0);
  KOLVANE_FUZZ_CHECK(write(fds[1], data, size) == static_cast<ssize_t>(size));
  close(fds[1]);
  size_t consumed = 0;
  for (;;) {
    std::string message;
    const host::FrameStatus status = host::ReadFrame(host::Stream{fds[0]}, message);
    if (status == host::FrameStatus::End) {
      KOLVANE_FUZZ_CHECK(consumed == size);
      break;
    }
    if (status == host::FrameStatus::Broken) break;
    KOLVANE_FUZZ_CHECK(consumed + 4 <= size);
    if (status == host::FrameStatus::Ok) {
      KOLVANE_FUZZ_CHECK(message.size() <= host::kMaxFrame);
      consumed += 4 + message.size();
    } else {
      KOLVANE_FUZZ_CHECK(false);  // a frame over the limit cannot fit this input
    }
    KOLVANE_FUZZ_CHECK(consumed <= size);
  }
  close(fds[0]);
  return 0;
}
