/*
 * Moves length-prefixed messages over a file descriptor, looping because read and write may
 * transfer fewer bytes than asked. ReadFrame takes the four-byte header first, then the body into
 * the caller's string; WriteFrame sends both from one buffer. Neither locks, so callers must keep
 * to one reader and one writer at a time.
 */
#include "host/native_messaging.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kolvane::host {
namespace {

// Reads exactly n bytes; returns the count read (less than n only at end of input).
size_t ReadFully(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    // Zero is end of input; an error other than EINTR also stops here, and callers see either as a
    // short count.
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

}  // namespace

FrameStatus ReadFrame(int fd, std::string& message) {
  uint32_t length = 0;
  char header[sizeof(length)];
  size_t got = ReadFully(fd, header, sizeof(header));
  if (got == 0) return FrameStatus::End;
  if (got < sizeof(header)) return FrameStatus::Broken;
  std::memcpy(&length, header, sizeof(length));
  if (length > kMaxFrame) {
    char sink[64 * 1024];
    // Drained in pieces, so memory use does not follow the claimed length: 3 MiB takes 48 chunks
    // of 64 KiB.
    uint64_t left = length;
    while (left > 0) {
      size_t chunk = left < sizeof(sink) ? static_cast<size_t>(left) : sizeof(sink);
      size_t n = ReadFully(fd, sink, chunk);
      if (n < chunk) return FrameStatus::Broken;
      left -= n;
    }
    return FrameStatus::TooLarge;
  }
  message.assign(length, '\0');
  if (ReadFully(fd, message.data(), length) < length) return FrameStatus::Broken;
  return FrameStatus::Ok;
}

bool WriteFrame(int fd, const std::string& message) {
  const auto length = static_cast<uint32_t>(message.size());
  std::string frame(sizeof(length) + message.size(), '\0');
  std::memcpy(frame.data(), &length, sizeof(length));
  std::memcpy(frame.data() + sizeof(length), message.data(), message.size());
  size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t w = write(fd, frame.data() + sent, frame.size() - sent);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    sent += static_cast<size_t>(w);
  }
  return true;
}

}  // namespace kolvane::host
