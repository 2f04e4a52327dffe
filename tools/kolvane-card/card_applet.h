#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "hex.h"

namespace kolvane::tools {

// What the card holds; the defaults are a working card.
struct CardProfile {
  std::string pin = "123456";
  int tries = 3;
  Bytes record;   // empty: DefaultAccountRecord()
  Bytes cardKey;  // empty: a fixed 16-byte test key
  // The last transaction serial given; the next TAC has the one after it.
  uint32_t lastSerial = 0;
  // Keeps each new serial before the card answers with it (the card's counter outliving the
  // program); false refuses the TAC with 6581, the card's memory failure. Empty: kept nowhere.
  std::function<bool(uint32_t)> keepSerial;
};

// The 8-byte VERIFY data for a PIN: digits as nibbles, high nibble first, the rest F.
// Throws std::invalid_argument for anything but 1 to 16 decimal digits.
Bytes PinBlock(const std::string& digits);

// The card's file system and command logic, without any transport. Not thread-safe.
class CardApplet {
 public:
  explicit CardApplet(CardProfile profile);

  // Answers one command APDU with response data and the status word.
  Bytes Respond(const Bytes& apdu);
  // Power off or reset: selection and PIN state are gone; the try counter stays.
  void Reset();

  void SetRecord(Bytes record);
  int RemainingTries() const { return m_triesLeft; }
  const Bytes& CardKey() const { return m_profile.cardKey; }

 private:
  Bytes SelectApplication(const Bytes& apdu);
  Bytes SelectFile(const Bytes& apdu);
  Bytes ReadRecord(const Bytes& apdu);
  Bytes Verify(const Bytes& apdu);
  Bytes GenerateTac(const Bytes& apdu);

  CardProfile m_profile;
  Bytes m_pinBlock;
  int m_triesLeft;
  uint32_t m_serial;
  bool m_applicationSelected = false;
  bool m_recordFileSelected = false;
  bool m_pinVerified = false;
};

}  // namespace kolvane::tools
