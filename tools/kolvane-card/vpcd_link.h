#pragma once
#include <cstdint>
#include <optional>

#include "hex.h"

namespace kolvane::tools {

// One TCP connection from the card to the vpcd reader driver. Messages are a 2-byte big-endian
// length and the payload.
class VpcdLink {
 public:
  // One connect attempt to 127.0.0.1:port; nothing when vpcd is not listening.
  static std::optional<VpcdLink> Connect(uint16_t port);

  VpcdLink(VpcdLink&& other) noexcept;
  VpcdLink& operator=(VpcdLink&&) = delete;
  VpcdLink(const VpcdLink&) = delete;
  ~VpcdLink();

  // Blocks for the next message; false when the connection ended.
  bool Receive(Bytes& payload);
  // The whole message in one write, so that no ACK delay is paid per APDU.
  bool Send(const Bytes& payload);
  // Wakes a blocked Receive from another thread; the connection is then unusable.
  void Shutdown();

 private:
  explicit VpcdLink(int fd) : m_fd(fd) {}
  bool ReadExactly(uint8_t* p, size_t n);

  int m_fd;
};

}  // namespace kolvane::tools
