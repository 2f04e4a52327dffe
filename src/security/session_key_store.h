#pragma once
#include <cstdint>
#include <mutex>

#include "base/wipe.h"
#include "security/session_crypto.h"

namespace kolvane::security {

// The process-wide session key that the last check which reached decryption left. It is usable
// only while its length is exactly 16. Guarded because instances may run on different threads.
class SessionKeyStore {
 public:
  static SessionKeyStore& Instance();

  // Stores `length`; the key bytes are taken only when length is 16, else the old key is wiped.
  void Replace(uint32_t length, const uint8_t* key);
  // Copies the key into `out` when the store is usable.
  bool Get(SessionKeyBytes& out) const;
  uint32_t Length() const;

 private:
  SessionKeyStore() = default;
  mutable std::mutex m_mutex;
  uint32_t m_length = 0;
  SessionKeyBytes m_key;
};

}  // namespace kolvane::security
