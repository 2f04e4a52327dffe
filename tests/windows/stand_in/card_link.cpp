/*
 * Exchanges length-prefixed messages with one card program over a TCP socket, which the link owns
 * and closes. Send frames a payload and writes it out; Receive reads the header, then as many
 * bytes as it announces. After either fails, the stream may stand in the middle of a message.
 */
#include "card_link.h"

#include "kolvane-card/vpcd_frame.h"

namespace kolvane::stand_in {
namespace {

// A card program answers at once; this only keeps a stuck one from hanging the caller.
constexpr DWORD kReplyTimeoutMs = 15000;

}  // namespace

CardLink::CardLink(SOCKET socket) : m_socket(socket) {
  DWORD timeout = kReplyTimeoutMs;
  setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
             sizeof timeout);
  // Without this, Nagle's algorithm could hold back small messages.
  BOOL on = TRUE;
  setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

CardLink::~CardLink() { closesocket(m_socket); }

bool CardLink::Send(const Bytes& payload) {
  std::optional<Bytes> message = tools::Frame(payload);
  if (!message) return false;
  size_t sent = 0;
  // send may accept only part of the message.
  while (sent < message->size()) {
    int n = send(m_socket, reinterpret_cast<const char*>(message->data() + sent),
                 static_cast<int>(message->size() - sent), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool CardLink::ReadExactly(uint8_t* p, size_t n) {
  while (n > 0) {
    int got = recv(m_socket, reinterpret_cast<char*>(p), static_cast<int>(n), 0);
    // 0 is an orderly close; a negative value is an error or the timeout, which applies to each
    // recv, not to the whole message.
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool CardLink::Receive(Bytes& payload) {
  uint8_t header[tools::kFrameHeaderSize];
  if (!ReadExactly(header, sizeof header)) return false;
  // An empty payload is valid and needs no second read.
  payload.assign(tools::FramedLength(header), 0);
  return payload.empty() || ReadExactly(payload.data(), payload.size());
}

bool CardLink::Closed() {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(m_socket, &readable);
  timeval now{0, 0};
  // A zero timeout makes select a poll.
  int ready = select(0, &readable, nullptr, nullptr, &now);
  if (ready < 0) return true;
  if (ready == 0) return false;
  // The card never speaks first: readable while idle means its end was closed (or broke).
  char byte;
  // Peeking leaves a waiting byte for Receive.
  return recv(m_socket, &byte, 1, MSG_PEEK) <= 0;
}

}  // namespace kolvane::stand_in
