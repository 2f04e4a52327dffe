#include "card_applet.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "account_record.h"
#include "tac.h"

namespace kolvane::tools {

namespace {

constexpr uint8_t kAid[] = {0xA0, 0x00, 0x00, 0x01, 0x72, 0x95, 0x00, 0x01};
constexpr size_t kHeader = 5;

Bytes Status(uint16_t sw) { return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)}; }

Bytes WithStatus(Bytes data, uint16_t sw) {
  data.push_back(static_cast<uint8_t>(sw >> 8));
  data.push_back(static_cast<uint8_t>(sw));
  return data;
}

// Case 3 (header, Lc, data) or case 4 (the same and one Le byte): the Lc data, or nothing when the
// length does not fit Lc.
bool CommandData(const Bytes& apdu, bool leAllowed, Bytes& data) {
  // The size test comes first, so apdu[4] is read only when it exists.
  if (apdu.size() < kHeader + 1 || apdu[4] == 0) return false;
  size_t lc = apdu[4];
  // With Lc 8 the command must be 13 bytes long, or 14 with an Le byte where the caller allows
  // one.
  if (apdu.size() != kHeader + lc && !(leAllowed && apdu.size() == kHeader + lc + 1)) return false;
  data.assign(apdu.begin() + kHeader, apdu.begin() + kHeader + lc);
  return true;
}

Bytes TestCardKey() {
  return {0x4B, 0x6F, 0x6C, 0x76, 0x61, 0x6E, 0x65, 0x20,
          0x63, 0x61, 0x72, 0x64, 0x20, 0x6B, 0x65, 0x79};
}

}  // namespace

Bytes PinBlock(const std::string& digits) {
  if (digits.empty() || digits.size() > 16) throw std::invalid_argument("PIN needs 1 to 16 digits");
  Bytes block(8, 0xFF);
  for (size_t i = 0; i < digits.size(); ++i) {
    char c = digits[i];
    if (c < '0' || c > '9') throw std::invalid_argument("PIN digits must be 0 to 9");
    uint8_t nibble = static_cast<uint8_t>(c - '0');
    uint8_t& b = block[i / 2];
    // An even position writes the high nibble and leaves F below it, which the next digit
    // replaces: "123" gives 12 3F and then six FF bytes.
    b = (i % 2 == 0) ? static_cast<uint8_t>(nibble << 4 | 0x0F)
                     : static_cast<uint8_t>((b & 0xF0) | nibble);
  }
  return block;
}

CardApplet::CardApplet(CardProfile profile)
    : m_profile(std::move(profile)),
      m_pinBlock(PinBlock(m_profile.pin)),
      m_triesLeft(m_profile.tries),
      m_serial(m_profile.lastSerial % 100000000u) {
  if (m_profile.tries < 1 || m_profile.tries > 15) {
    throw std::invalid_argument("tries must be 1 to 15");
  }
  if (m_profile.record.empty()) m_profile.record = DefaultAccountRecord();
  if (m_profile.record.size() > 187) throw std::invalid_argument("record longer than 187 bytes");
  if (m_profile.cardKey.empty()) m_profile.cardKey = TestCardKey();
  if (m_profile.cardKey.size() != 16) throw std::invalid_argument("card key must be 16 bytes");
}

void CardApplet::Reset() {
  m_applicationSelected = false;
  m_recordFileSelected = false;
  m_pinVerified = false;
}

void CardApplet::SetRecord(Bytes record) {
  if (record.size() > 187) throw std::invalid_argument("record longer than 187 bytes");
  m_profile.record = std::move(record);
}

Bytes CardApplet::Respond(const Bytes& apdu) {
  // From here on the handlers can read the four header bytes apdu[0] to apdu[3] without a check of
  // their own.
  if (apdu.size() < 4) return Status(0x6700);
  if (apdu[0] != 0x00) return Status(0x6E00);
  switch (apdu[1]) {
    case 0xA4:
      if (apdu[2] == 0x04) return SelectApplication(apdu);
      if (apdu[2] == 0x02) return SelectFile(apdu);
      return Status(0x6A86);
    case 0xB2:
      return ReadRecord(apdu);
    case 0x20:
      return Verify(apdu);
    case 0xE2:
      return GenerateTac(apdu);
    default:
      return Status(0x6D00);
  }
}

Bytes CardApplet::SelectApplication(const Bytes& apdu) {
  Bytes aid;
  if (apdu[3] != 0x00) return Status(0x6A86);
  if (!CommandData(apdu, true, aid)) return Status(0x6700);
  // Comes before the AID is compared, so selecting an unknown application also drops the earlier
  // selection and PIN state. A badly formed command has returned by now and changes nothing.
  Reset();
  if (aid != Bytes(std::begin(kAid), std::end(kAid))) return Status(0x6A82);
  m_applicationSelected = true;
  return Status(0x9000);
}

Bytes CardApplet::SelectFile(const Bytes& apdu) {
  Bytes fileId;
  if (apdu[3] != 0x00) return Status(0x6A86);
  if (!CommandData(apdu, false, fileId) || fileId.size() != 2) return Status(0x6700);
  // A wrong file id leaves no file selected, but the PIN state stays.
  m_recordFileSelected = false;
  if (!m_applicationSelected || fileId != Bytes{0x10, 0x01}) return Status(0x6A82);
  m_recordFileSelected = true;
  return Status(0x9000);
}

Bytes CardApplet::ReadRecord(const Bytes& apdu) {
  if (apdu.size() != kHeader) return Status(0x6700);
  if (apdu[2] != 0x01 || apdu[3] != 0x05) return Status(0x6A86);
  if (!m_recordFileSelected) return Status(0x6986);
  size_t le = apdu[4] == 0 ? 256 : apdu[4];
  const Bytes& record = m_profile.record;
  // The record goes out whole or not at all: for a 50-byte record and Le 16 the answer is 6C32,
  // whose low byte is the length to ask for.
  if (record.size() > le) return Status(static_cast<uint16_t>(0x6C00 | record.size()));
  return WithStatus(record, 0x9000);
}

Bytes CardApplet::Verify(const Bytes& apdu) {
  Bytes block;
  if (apdu[2] != 0x00 || apdu[3] != 0x10) return Status(0x6A86);
  if (!CommandData(apdu, false, block) || block.size() != 8) return Status(0x6700);
  if (!m_applicationSelected) return Status(0x6985);
  // Stands before the comparison, so even the right PIN is refused once the counter is at 0.
  if (m_triesLeft == 0) return Status(0x6983);
  if (block == m_pinBlock) {
    m_triesLeft = m_profile.tries;
    m_pinVerified = true;
    return Status(0x9000);
  }
  // A wrong PIN also cancels an earlier correct one. With 3 tries the failures answer 63C2, 63C1
  // and 63C0, and after that 6983.
  m_pinVerified = false;
  --m_triesLeft;
  return Status(static_cast<uint16_t>(0x63C0 | m_triesLeft));
}

Bytes CardApplet::GenerateTac(const Bytes& apdu) {
  Bytes input;
  if (apdu[2] != 0x10 || apdu[3] != 0x80) return Status(0x6A86);
  if (!CommandData(apdu, true, input)) return Status(0x6700);
  if (!m_pinVerified) return Status(0x6982);
  const uint32_t next = (m_serial + 1) % 100000000u;
  if (m_profile.keepSerial && !m_profile.keepSerial(next)) return Status(0x6581);
  m_serial = next;
  char serial[16];
  std::snprintf(serial, sizeof serial, "%08u", static_cast<unsigned>(m_serial));
  Bytes tac = ComputeTac(m_profile.cardKey, input);
  // L1, serial number, one 00 byte, L2, TAC.
  Bytes data(11 + tac.size(), 0x00);
  data[0] = 8;
  std::copy(serial, serial + 8, data.begin() + 1);
  data[10] = static_cast<uint8_t>(tac.size());
  std::copy(tac.begin(), tac.end(), data.begin() + 11);
  return WithStatus(std::move(data), 0x9000);
}

}  // namespace kolvane::tools
