#include "host/native_messaging.h"

#include <cstdint>
#include <cstring>

namespace kolvane::host {
namespace {

// Reads exactly n bytes; returns the count read (less than n only at end of input).
size_t ReadFully(Stream in, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const size_t r = ReadSome(in, buf + got, n - got);
    if (r == 0) break;
    got += r;
  }
  return got;
}

}  // namespace

FrameStatus ReadFrame(Stream in, std::string& message) {
  uint32_t length = 0;
  char header[sizeof(length)];
  size_t got = ReadFully(in, header, sizeof(header));
  if (got == 0) return FrameStatus::End;
  if (got < sizeof(header)) return FrameStatus::Broken;
  std::memcpy(&length, header, sizeof(length));
  if (length > kMaxFrame) {
    char sink[64 * 1024];
    uint64_t left = length;
    while (left > 0) {
      size_t chunk = left < sizeof(sink) ? static_cast<size_t>(left) : sizeof(sink);
      size_t n = ReadFully(in, sink, chunk);
      if (n < chunk) return FrameStatus::Broken;
      left -= n;
    }
    return FrameStatus::TooLarge;
  }
  message.assign(length, '\0');
  if (ReadFully(in, message.data(), length) < length) return FrameStatus::Broken;
  return FrameStatus::Ok;
}

bool WriteFrame(Stream out, const std::string& message) {
  const auto length = static_cast<uint32_t>(message.size());
  std::string frame(sizeof(length) + message.size(), '\0');
  std::memcpy(frame.data(), &length, sizeof(length));
  std::memcpy(frame.data() + sizeof(length), message.data(), message.size());
  size_t sent = 0;
  while (sent < frame.size()) {
    const size_t w = WriteSome(out, frame.data() + sent, frame.size() - sent);
    if (w == 0) return false;
    sent += w;
  }
  return true;
}

}  // namespace kolvane::host
