#pragma once
#include <cstdint>
#include <mutex>

#include "base/wipe.h"
#include "security/session_crypto.h"

namespace kolvane::security {

// The session key that its owner's last check which reached decryption left: each object has
// its own, so that one page's check never changes the key another page's results are encrypted
// under. It is usable only while its length is exactly 16. Guarded, so that one store may be
// read on one thread while another checks a key into it.
class SessionKeyStore {
 public:
  SessionKeyStore() = default;
  SessionKeyStore(const SessionKeyStore&) = delete;
  SessionKeyStore& operator=(const SessionKeyStore&) = delete;

  // Stores `length`; the key bytes are taken only when length is 16, else the old key is wiped.
  void Replace(uint32_t length, const uint8_t* key);
  // Copies the key into `out` when the store is usable.
  bool Get(SessionKeyBytes& out) const;
  uint32_t Length() const;

 private:
  mutable std::mutex m_mutex;
  uint32_t m_length = 0;
  SessionKeyBytes m_key;
};

}  // namespace kolvane::security
