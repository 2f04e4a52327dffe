#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kolvane::tools {

// vpcd's messages, both ways: a 2-byte big-endian length, then the payload. A payload of one
// byte from the reader is a control (power off 0, on 1, reset 2, ATR 4); a longer one an APDU.
inline constexpr size_t kFrameHeaderSize = 2;

// The whole message for `payload`, to send in one write; nothing when it is too long for one.
inline std::optional<std::vector<uint8_t>> Frame(const std::vector<uint8_t>& payload) {
  if (payload.size() > 0xFFFF) return std::nullopt;
  std::vector<uint8_t> message;
  message.reserve(payload.size() + kFrameHeaderSize);
  message.push_back(static_cast<uint8_t>(payload.size() >> 8));
  message.push_back(static_cast<uint8_t>(payload.size()));
  message.insert(message.end(), payload.begin(), payload.end());
  return message;
}

// The payload's length that a message's header announces.
inline size_t FramedLength(const uint8_t (&header)[kFrameHeaderSize]) {
  return static_cast<size_t>(header[0] << 8 | header[1]);
}

}  // namespace kolvane::tools
