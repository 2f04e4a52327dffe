#pragma once
#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kolvane::stand_in {

using Bytes = std::vector<uint8_t>;

// The connection of one card program, seen from the reader's side: messages are a 2-byte
// big-endian length and the payload. One byte alone is a control (power off, on, reset, ATR).
class CardLink {
 public:
  static constexpr uint8_t kPowerOff = 0;
  static constexpr uint8_t kPowerOn = 1;
  static constexpr uint8_t kReset = 2;
  static constexpr uint8_t kGetAtr = 4;

  explicit CardLink(SOCKET socket);
  ~CardLink();
  CardLink(const CardLink&) = delete;
  CardLink& operator=(const CardLink&) = delete;

  bool Send(const Bytes& payload);
  // False when the card program went away or took longer than a card ever does.
  bool Receive(Bytes& payload);
  // A control the card does not answer.
  bool Control(uint8_t control) { return Send(Bytes{control}); }
  // Without blocking: the card program has closed its end.
  bool Closed();

 private:
  bool ReadExactly(uint8_t* p, size_t n);

  SOCKET m_socket;
};

}  // namespace kolvane::stand_in
