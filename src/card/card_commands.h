#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "card/pcsc_handles.h"
#include "card/winscard_binding.h"

namespace kolvane::card {

// The status word SW1 * 256 + SW2; 0x9000 is the only success, 0 a failed transmission.
using StatusWord = uint16_t;
inline constexpr StatusWord kSwSuccess = 0x9000;
inline constexpr StatusWord kSwNoResponse = 0;

inline constexpr uint16_t kAccountDataFile = 0x1001;
inline constexpr uint32_t kAccountRecordSize = 187;  // READ RECORD's Le
inline constexpr uint32_t kMaxTacInput = 248;        // the padded length must fit in one Lc byte
inline constexpr uint32_t kResponseAreaSize = 255;

// A card command that has not answered within this is a failed transmission (SCARD_E_TIMEOUT).
// The financial card answers each of its commands within a second; the bound leaves room for
// slow readers and for the card's own waiting-time extensions.
inline constexpr std::chrono::milliseconds kCardCommandBound{15000};
inline constexpr uint32_t kScardTimeout = 0x8010000A;

// The five command APDUs of the financial chip card, sent over the component's current card
// connection. Every call sets the thread's last error: 0 when the transmission went through
// (whatever the status), else the PC/SC library's code. Without a connection the commands go
// to `unconnected` (the loaded library), which answers for the null handle.
class CardCommands {
 public:
  CardCommands(std::shared_ptr<const PcscLibrary> unconnected, const CardHandle& card,
               const DWORD& activeProtocol, std::chrono::milliseconds bound = kCardCommandBound)
      : m_unconnected(std::move(unconnected)),
        m_card(card),
        m_activeProtocol(activeProtocol),
        m_bound(bound) {}

  // `dataLength` counts a trailing Le byte where one is sent. A card that does not answer within
  // the bound gives status 0 and SCARD_E_TIMEOUT; its command is left to end on its own.
  // `responseLength` holds the capacity of `response` on entry and the count of response data bytes
  // on return; response data are wanted only when both the capacity and the buffer are non-zero.
  StatusWord TransmitApdu(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, uint8_t p3,
                          uint8_t dataLength, const uint8_t* data, uint32_t* responseLength,
                          uint8_t* response) const;

  StatusWord SelectApplication(uint8_t* buffer, uint32_t* length) const;
  // `buffer` receives up to 16 bytes of response data.
  StatusWord SelectFile(uint16_t fileId, uint8_t* buffer) const;
  StatusWord VerifyPin(const uint8_t (&pinBlock)[8]) const;
  // `output` must hold 255 bytes. Input over 248 bytes is refused: status 0, last error 87.
  StatusWord GenerateTacApdu(const uint8_t* data, uint32_t length, uint8_t* output,
                             uint32_t* outputLength) const;
  // READ RECORD 00 B2 01 05 BB into `record` (187 bytes); `length` receives the data count.
  StatusWord ReadAccountRecord(uint8_t* record, uint32_t* length) const;

 private:
  std::shared_ptr<const PcscLibrary> m_unconnected;
  const CardHandle& m_card;
  const DWORD& m_activeProtocol;
  std::chrono::milliseconds m_bound;
};

// The two length-prefixed items of the TAC command's response, read only within the bytes that
// arrived. `wellFormed` is false when a length runs past the data.
struct TacResponse {
  bool wellFormed = true;
  std::span<const uint8_t> serialNumber;  // empty when absent
  std::span<const uint8_t> tac;           // empty when absent
  bool hasSerialNumber = false;
  bool hasTac = false;
};
TacResponse ReadTacResponse(std::span<const uint8_t> response);

}  // namespace kolvane::card
