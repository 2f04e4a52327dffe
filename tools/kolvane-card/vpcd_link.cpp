/*
 * Carries length-prefixed messages over a loopback TCP socket that one object owns from Connect to
 * destructor. Receive reads the header, then as many bytes as it announces; Send frames the
 * payload and loops until the kernel has taken it whole. Failures come back as false or nothing,
 * without a reason.
 */
#include "vpcd_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "vpcd_frame.h"

namespace kolvane::tools {

std::optional<VpcdLink> VpcdLink::Connect(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // Owns fd from here, so the early return below closes it.
  VpcdLink link(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return std::nullopt;
  }
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return link;
}

VpcdLink::VpcdLink(VpcdLink&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

VpcdLink::~VpcdLink() {
  if (m_fd >= 0) ::close(m_fd);
}

bool VpcdLink::ReadExactly(uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t got = ::recv(m_fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    // 0 means the peer closed, even midway through a message.
    if (got <= 0) return false;
    // The kernel turns quick ACK off again after a while; vpcd waits for our answer, not an ACK.
    int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool VpcdLink::Receive(Bytes& payload) {
  uint8_t header[kFrameHeaderSize];
  if (!ReadExactly(header, sizeof header)) return false;
  // A header of 01 02 gives 258 bytes; 00 00 succeeds with an empty payload.
  payload.assign(FramedLength(header), 0);
  return payload.empty() || ReadExactly(payload.data(), payload.size());
}

bool VpcdLink::Send(const Bytes& payload) {
  std::optional<Bytes> message = Frame(payload);
  if (!message) return false;
  size_t sent = 0;
  while (sent < message->size()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would kill
    // the process.
    ssize_t n = ::send(m_fd, message->data() + sent, message->size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

void VpcdLink::Shutdown() {
  // The descriptor stays open until the destructor, so a Receive blocked on it returns false.
  if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
}

}  // namespace kolvane::tools
