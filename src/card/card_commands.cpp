#include "card/card_commands.h"

#include <cstring>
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
struct Exchange {
  std::shared_ptr<const PcscLibrary> library;
  SCARDHANDLE card = 0;
  SCARD_IO_REQUEST sendPci{};
  std::vector<uint8_t> command;
  std::vector<uint8_t> received;
  DWORD receivedLength = 0;
  uint32_t result = 0;

  ~Exchange() {
    base::Wipe(received.data(), received.size());
    base::Wipe(command.data(), command.size());
  }
};

}  // namespace

StatusWord CardCommands::TransmitApdu(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, uint8_t p3,
                                      uint8_t dataLength, const uint8_t* data,
                                      uint32_t* responseLength, uint8_t* response) const {
  platform::SetLastError(0);
  const bool wantResponse =
      responseLength != nullptr && *responseLength != 0 && response != nullptr;
  std::shared_ptr<Exchange> exchange;
  try {
    exchange = std::make_shared<Exchange>();
    exchange->command.assign(size_t{dataLength} + 5, 0);
    exchange->received.assign(wantResponse ? size_t{*responseLength} + 2 : 2, 0);
  } catch (const std::bad_alloc&) {
    return kSwNoResponse;  // nothing sent, last error 0
  }
  std::vector<uint8_t>& command = exchange->command;
  command[0] = cla;
  command[1] = ins;
  command[2] = p1;
  command[3] = p2;
  command[4] = p3;
  if (data != nullptr && dataLength != 0) std::memcpy(command.data() + 5, data, dataLength);

  exchange->library = m_card.IsOpen() ? m_card.Library() : m_unconnected;
  exchange->card = m_card.Handle();
  exchange->sendPci.dwProtocol = m_activeProtocol;
  exchange->sendPci.cbPciLength = sizeof(SCARD_IO_REQUEST);
  exchange->receivedLength = static_cast<DWORD>(exchange->received.size());
  bool answered = false;
  try {
    answered = RunBounded(
        [exchange] {
          Exchange& e = *exchange;
          e.result = e.library->Transmit(e.card, &e.sendPci, e.command.data(),
                                         static_cast<DWORD>(e.command.size()), nullptr,
                                         e.received.data(), &e.receivedLength);
        },
        m_bound);
  } catch (const std::bad_alloc&) {
    return kSwNoResponse;  // nothing sent, last error 0
  }
  // Past the bound the exchange belongs to the command still under way.
  uint32_t rv = answered ? exchange->result : kScardTimeout;
  StatusWord sw = kSwNoResponse;
  if (answered) {
    const std::vector<uint8_t>& received = exchange->received;
    const DWORD receivedLength = exchange->receivedLength;
    if (rv == 0 && (receivedLength < 2 || receivedLength > received.size())) rv = kNotTransacted;
    if (rv == 0) {
      sw =
          static_cast<StatusWord>(received[receivedLength - 2] << 8 | received[receivedLength - 1]);
      if (wantResponse) {
        uint32_t count = static_cast<uint32_t>(receivedLength - 2);
        std::memcpy(response, received.data(), count);
        *responseLength = count;
      }
    }
  }
  platform::SetLastError(rv);
  return sw;
}

StatusWord CardCommands::SelectApplication(uint8_t* buffer, uint32_t* length) const {
  uint8_t data[sizeof(kApplicationId) + 1] = {};
  std::memcpy(data, kApplicationId, sizeof(kApplicationId));
  uint8_t response[kResponseAreaSize];
  uint32_t responseLength = sizeof(response);
  StatusWord sw = TransmitApdu(0x00, 0xA4, 0x04, 0x00, sizeof(kApplicationId), sizeof(data), data,
                               &responseLength, response);
  if (sw == kSwSuccess) {
    if (buffer != nullptr) std::memcpy(buffer, response, responseLength);
    if (length != nullptr) *length = responseLength;
  }
  return sw;
}

StatusWord CardCommands::SelectFile(uint16_t fileId, uint8_t* buffer) const {
  const uint8_t data[2] = {static_cast<uint8_t>(fileId >> 8), static_cast<uint8_t>(fileId)};
  uint32_t responseLength = kSelectFileResponse;
  return TransmitApdu(0x00, 0xA4, 0x02, 0x00, sizeof(data), sizeof(data), data, &responseLength,
                      buffer);
}

StatusWord CardCommands::VerifyPin(const uint8_t (&pinBlock)[8]) const {
  return TransmitApdu(0x00, 0x20, 0x00, 0x10, sizeof(pinBlock), sizeof(pinBlock), pinBlock, nullptr,
                      nullptr);
}

StatusWord CardCommands::GenerateTacApdu(const uint8_t* data, uint32_t length, uint8_t* output,
                                         uint32_t* outputLength) const {
  if (length > kMaxTacInput || (length != 0 && data == nullptr)) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return kSwNoResponse;
  }
  uint8_t work[kResponseAreaSize] = {};
  if (length != 0) std::memcpy(work, data, length);
  const uint32_t padded = (length + 7) / 8 * 8;
  uint8_t response[kResponseAreaSize];
  uint32_t responseLength = sizeof(response);
  // The zero after the padding goes out as Le.
  StatusWord sw = TransmitApdu(0x00, 0xE2, 0x10, 0x80, static_cast<uint8_t>(padded),
                               static_cast<uint8_t>(padded + 1), work, &responseLength, response);
  if (sw == kSwSuccess && outputLength != nullptr && *outputLength != 0 && output != nullptr) {
    std::memcpy(output, response, responseLength);
    *outputLength = responseLength;
  }
  base::Wipe(response, sizeof(response));
  base::Wipe(work, sizeof(work));
  return sw;
}

StatusWord CardCommands::ReadAccountRecord(uint8_t* record, uint32_t* length) const {
  uint32_t capacity = kAccountRecordSize;
  StatusWord sw = TransmitApdu(0x00, 0xB2, 0x01, 0x05, static_cast<uint8_t>(kAccountRecordSize), 0,
                               nullptr, &capacity, record);
  if (length != nullptr) *length = sw == kSwNoResponse ? 0 : capacity;
  return sw;
}

TacResponse ReadTacResponse(std::span<const uint8_t> response) {
  TacResponse out;
  if (response.empty() || response[0] == 0) return out;
  const size_t l1 = response[0];
  if (1 + l1 > response.size()) {
    out.wellFormed = false;
    return out;
  }
  out.serialNumber = response.subspan(1, l1);
  out.hasSerialNumber = true;
  const size_t l2At = 2 + l1;
  if (l2At >= response.size() || response[l2At] == 0) return out;
  const size_t l2 = response[l2At];
  if (l2At + 1 + l2 > response.size()) {
    out.wellFormed = false;
    return out;
  }
  out.tac = response.subspan(l2At + 1, l2);
  out.hasTac = true;
  return out;
}

}  // namespace kolvane::card
