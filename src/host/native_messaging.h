#pragma once
#include <cstddef>
#include <string>

#include "host/standard_streams.h"

namespace kolvane::host {

// The browsers' native-messaging framing: a 32-bit length in native byte order, then that many
// bytes of UTF-8 JSON.
inline constexpr size_t kMaxFrame = 1024 * 1024;

enum class FrameStatus {
  Ok,
  End,       // clean end of input between frames
  TooLarge,  // a frame over kMaxFrame: its bytes were skipped, the stream stays in step
  Broken,    // input ended inside a frame
};

FrameStatus ReadFrame(Stream in, std::string& message);
// False when the output is gone.
bool WriteFrame(Stream out, const std::string& message);

}  // namespace kolvane::host
