#include "card/card_commands.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/wipe.h"
#include "card/bounded_call.h"
#include "platform/last_error.h"

namespace kolvane::card {
namespace {

constexpr uint8_t kApplicationId[] = {0xA0, 0x00, 0x00, 0x01, 0x72, 0x95, 0x00, 0x01};
constexpr uint32_t kSelectFileResponse = 16;

// SCARD_E_NOT_TRANSACTED: a reply without both status bytes is no reply.
constexpr uint32_t kNotTransacted = 0x80100016;

// One command and its reply. Owned jointly with the transmitting thread, which may outlive the
// command's caller; the buffers may hold the PIN block or the TAC and are wiped when it goes.
struct Transfer {
  std::shared_ptr<const PcscLibrary> library;
  SCARDHANDLE card = 0;
  SCARD_IO_REQUEST sendPci{};
  std::vector<uint8_t> command;
  std::vector<uint8_t> received;
  DWORD receivedLength = 0;
  uint32_t result = 0;

  ~Transfer() {
    base::Wipe(received.data(), received.size());
    base::Wipe(command.data(), command.size());
  }
};

// Sends `apdu` to `card` through `library`, waiting at most `bound` for the answer.
ResponseApdu Exchange(std::shared_ptr<const PcscLibrary> library, SCARDHANDLE card, DWORD protocol,
                      const CommandApdu& apdu, std::chrono::milliseconds bound) {
  if (apdu.data.size() > 255 || apdu.responseCapacity > kResponseAreaSize)
    return ResponseApdu(platform::kErrorInvalidParameter);
  const int isoCase = apdu.IsoCase();
  std::shared_ptr<Transfer> transfer;
  try {
    transfer = std::make_shared<Transfer>();
    transfer->command.assign(5 + apdu.data.size() + (isoCase == 4 ? 1 : 0), 0);
    transfer->received.assign(size_t{apdu.responseCapacity} + 2, 0);
  } catch (const std::bad_alloc&) {
    return ResponseApdu();  // nothing sent
  }
  std::vector<uint8_t>& command = transfer->command;
  command[0] = apdu.cla;
  command[1] = apdu.ins;
  command[2] = apdu.p1;
  command[3] = apdu.p2;
  command[4] = isoCase >= 3 ? static_cast<uint8_t>(apdu.data.size()) : apdu.le.value_or(0);
  std::copy(apdu.data.begin(), apdu.data.end(), command.begin() + 5);
  if (isoCase == 4) command.back() = *apdu.le;

  transfer->library = std::move(library);
  transfer->card = card;
  transfer->sendPci.dwProtocol = protocol;
  transfer->sendPci.cbPciLength = sizeof(SCARD_IO_REQUEST);
  transfer->receivedLength = static_cast<DWORD>(transfer->received.size());
  bool answered = false;
  try {
    answered = RunBounded(
        [transfer] {
          Transfer& t = *transfer;
          t.result = t.library->Transmit(t.card, &t.sendPci, t.command.data(),
                                         static_cast<DWORD>(t.command.size()), nullptr,
                                         t.received.data(), &t.receivedLength);
        },
        bound);
  } catch (const std::bad_alloc&) {
    return ResponseApdu();  // nothing sent
  }
  // Past the bound the transfer belongs to the command still under way.
  if (!answered) return ResponseApdu(kScardTimeout);
  if (transfer->result != 0) return ResponseApdu(transfer->result);
  std::vector<uint8_t>& received = transfer->received;
  const DWORD receivedLength = transfer->receivedLength;
  if (receivedLength < 2 || receivedLength > received.size()) return ResponseApdu(kNotTransacted);
  const size_t count = receivedLength - 2;
  const auto sw = static_cast<StatusWord>(received[count] << 8 | received[count + 1]);
  // The response keeps the data alone; the rest of the area is cleared before it is let go.
  base::Wipe(received.data() + count, received.size() - count);
  received.resize(count);
  return ResponseApdu(sw, std::move(received));
}

}  // namespace

ResponseApdu::~ResponseApdu() { base::Wipe(m_data.data(), m_data.size()); }

ResponseApdu& ResponseApdu::operator=(ResponseApdu&& other) noexcept {
  if (this != &other) {
    // The old data must be wiped before the move, which would free or replace the buffer with its
    // content still in it.
    base::Wipe(m_data.data(), m_data.size());
    m_status = other.m_status;
    m_error = other.m_error;
    m_data = std::move(other.m_data);
    other.m_data.clear();
  }
  return *this;
}

// The error is set again after the exchange because the calls in between may change the thread's
// last error. The card and protocol are references read at each call, so a reconnect takes effect
// with the next command.
ResponseApdu CardCommands::Transmit(const CommandApdu& command) const {
  platform::SetLastError(0);
  ResponseApdu response = Exchange(m_card.IsOpen() ? m_card.Library() : m_unconnected,
                                   m_card.Handle(), m_activeProtocol, command, m_bound);
  platform::SetLastError(response.Error());
  return response;
}

ResponseApdu CardCommands::SelectApplication() const {
  return Transmit({.ins = 0xA4,
                   .p1 = 0x04,
                   .data = kApplicationId,
                   .le = 0,
                   .responseCapacity = kResponseAreaSize});
}

ResponseApdu CardCommands::SelectFile(uint16_t fileId) const {
  const uint8_t data[2] = {static_cast<uint8_t>(fileId >> 8), static_cast<uint8_t>(fileId)};
  return Transmit({.ins = 0xA4, .p1 = 0x02, .data = data, .responseCapacity = kSelectFileResponse});
}

ResponseApdu CardCommands::VerifyPin(std::span<const uint8_t, 8> pinBlock) const {
  return Transmit({.ins = 0x20, .p2 = 0x10, .data = pinBlock});
}

ResponseApdu CardCommands::GenerateTac(std::span<const uint8_t> input) const {
  if (input.size() > kMaxTacInput) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return ResponseApdu(platform::kErrorInvalidParameter);
  }
  base::SecretBytes<kResponseAreaSize> work;
  std::copy(input.begin(), input.end(), work.data());
  return Transmit({.ins = 0xE2,
                   .p1 = 0x10,
                   .p2 = 0x80,
                   .data = {work.data(), TacCommandLength(input.size())},
                   .le = 0,
                   .responseCapacity = kResponseAreaSize});
}

ResponseApdu CardCommands::ReadAccountRecord() const {
  return Transmit({.ins = 0xB2,
                   .p1 = 0x01,
                   .p2 = 0x05,
                   .le = static_cast<uint8_t>(kAccountRecordSize),
                   .responseCapacity = kAccountRecordSize});
}

TacResponse ReadTacResponse(std::span<const uint8_t> response) {
  TacResponse out;
  // An empty reply or a zero first length counts as well formed with both items absent.
  if (response.empty() || response[0] == 0) return out;
  const size_t l1 = response[0];
  if (1 + l1 > response.size()) {
    out.wellFormed = false;
    return out;
  }
  // The spans point into the caller's bytes and nothing is copied.
  out.serialNumber = response.subspan(1, l1);
  out.hasSerialNumber = true;
  const size_t l2At = 2 + l1;
  if (l2At >= response.size() || response[l2At] == 0) return out;
  const size_t l2 = response[l2At];
  // With the length byte at index 10 and a length of 8, the item fills bytes 11 to 18, so at least
  // 19 bytes must have arrived.
  if (l2At + 1 + l2 > response.size()) {
    out.wellFormed = false;
    return out;
  }
  out.tac = response.subspan(l2At + 1, l2);
  out.hasTac = true;
  return out;
}

}  // namespace kolvane::card
