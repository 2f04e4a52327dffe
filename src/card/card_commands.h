#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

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

// The TAC command carries its input zero-padded to whole 8-byte blocks; the card signs those.
inline constexpr size_t TacCommandLength(size_t inputLength) { return (inputLength + 7) / 8 * 8; }
inline constexpr uint32_t kResponseAreaSize = 255;

// A card command that has not answered within this is a failed transmission (SCARD_E_TIMEOUT).
// The financial card answers each of its commands within a second; the bound leaves room for
// slow readers and for the card's own waiting-time extensions.
inline constexpr std::chrono::milliseconds kCardCommandBound{15000};
inline constexpr uint32_t kScardTimeout = 0x8010000A;

// A short command APDU in its ISO 7816-4 case: no data and no Le (case 1), Le alone (case 2),
// data alone (case 3), or data then Le (case 4). It goes out as CLA INS P1 P2, then P3 (Lc when
// there are data, else Le, else 0), the data, and Le after data.
struct CommandApdu {
  uint8_t cla = 0x00;
  uint8_t ins = 0;
  uint8_t p1 = 0;
  uint8_t p2 = 0;
  std::span<const uint8_t> data = {};  // at most 255 bytes
  // The response length the card is asked for; 0 asks for up to 256 bytes.
  std::optional<uint8_t> le = {};
  // How many bytes of response data are taken in; 0 for none, and then response data that
  // arrive all the same fail the transmission (SCARD_E_INSUFFICIENT_BUFFER).
  uint32_t responseCapacity = 0;

  // 1 to 4.
  int IsoCase() const { return data.empty() ? (le ? 2 : 1) : (le ? 4 : 3); }
};

// The card's answer to one command: its status word and response data, or the transmission's
// failure. The data may be the TAC and are wiped when this goes.
class [[nodiscard]] ResponseApdu {
 public:
  // No answer and nothing sent: status 0, error 0.
  ResponseApdu() = default;
  // A transmission that failed with the PC/SC (or Win32) code `error`.
  explicit ResponseApdu(uint32_t error) : m_error(error) {}
  // An answer: `received` holds the response data and nothing else.
  ResponseApdu(StatusWord status, std::vector<uint8_t> received)
      : m_status(status), m_data(std::move(received)) {}
  ~ResponseApdu();
  ResponseApdu(const ResponseApdu&) = delete;
  ResponseApdu& operator=(const ResponseApdu&) = delete;
  ResponseApdu(ResponseApdu&& other) noexcept = default;
  ResponseApdu& operator=(ResponseApdu&& other) noexcept;

  // 0x9000 is the only success; 0 when the transmission failed.
  StatusWord Status() const { return m_status; }
  bool Succeeded() const { return m_status == kSwSuccess; }
  // 0 when the transmission went through, whatever the status; else the library's code.
  uint32_t Error() const { return m_error; }
  // The response data that arrived (none unless they were wanted).
  std::span<const uint8_t> Data() const { return m_data; }

 private:
  StatusWord m_status = kSwNoResponse;
  uint32_t m_error = 0;
  std::vector<uint8_t> m_data;
};

// The five command APDUs of the financial chip card, sent over the component's current card
// connection. Every command also leaves its transmission error (the response's Error()) in the
// thread's last error, where the message boxes and the operations' result codes read it.
// Without a connection the commands go to `unconnected` (the loaded library), which answers for
// the null handle.
class CardCommands {
 public:
  CardCommands(std::shared_ptr<const PcscLibrary> unconnected, const CardHandle& card,
               const DWORD& activeProtocol, std::chrono::milliseconds bound = kCardCommandBound)
      : m_unconnected(std::move(unconnected)),
        m_card(card),
        m_activeProtocol(activeProtocol),
        m_bound(bound) {}

  // Sends one command. A card that does not answer within the bound gives status 0 and
  // SCARD_E_TIMEOUT; its command is left to end on its own.
  ResponseApdu Transmit(const CommandApdu& command) const;

  // SELECT of the financial application, up to 255 bytes of response data.
  ResponseApdu SelectApplication() const;
  // SELECT of an elementary file, up to 16 bytes of response data.
  ResponseApdu SelectFile(uint16_t fileId) const;
  // VERIFY with the 8-byte PIN block; no response data.
  ResponseApdu VerifyPin(std::span<const uint8_t, 8> pinBlock) const;
  // The TAC command over `input`, padded with zeros to a multiple of 8; up to 255 bytes of
  // response data. Input over 248 bytes is refused before anything is sent: status 0, error 87.
  ResponseApdu GenerateTac(std::span<const uint8_t> input) const;
  // READ RECORD 00 B2 01 05 BB: up to 187 bytes of the account data file.
  ResponseApdu ReadAccountRecord() const;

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
