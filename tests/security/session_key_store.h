#pragma once
#include <cstdint>
#include <cstring>
#include <mutex>

#include "base/wipe.h"
#include "security/session_crypto.h"
#include "security/session_key.h"

namespace kolvane::security {

// The session key that its owner's last check which reached decryption left: the form in which
// the suites check a sequence of checks and encryptions against one key, and from two threads
// at once (the component hands each checked key on by value instead). It is usable only while
// its length is exactly 16. Guarded, so that one store may be read on one thread while another
// checks a key into it.
class SessionKeyStore {
 public:
  SessionKeyStore() = default;
  SessionKeyStore(const SessionKeyStore&) = delete;
  SessionKeyStore& operator=(const SessionKeyStore&) = delete;

  // Stores `length`; the key bytes are taken only when length is 16, else the old key is wiped.
  void Replace(uint32_t length, const uint8_t* key) {
    std::lock_guard lock(m_mutex);
    base::Wipe(m_key.data(), m_key.size());
    m_length = length;
    if (length == kKeySize && key != nullptr) std::memcpy(m_key.data(), key, kKeySize);
  }
  // Copies the key into `out` when the store is usable.
  bool Get(SessionKeyBytes& out) const {
    std::lock_guard lock(m_mutex);
    if (m_length != kKeySize) return false;
    out = m_key;
    return true;
  }
  uint32_t Length() const {
    std::lock_guard lock(m_mutex);
    return m_length;
  }

 private:
  mutable std::mutex m_mutex;
  uint32_t m_length = 0;
  SessionKeyBytes m_key;
};

// CheckSessionKey into `store`: a format failure keeps it, a failed unwrap leaves it unusable.
inline ResultCode CheckSessionKey(const std::optional<std::u16string>& bsSessionKey,
                                  const platform::CodePage& codePage,
                                  const std::optional<platform::MasterKeyBytes>& masterKey,
                                  SessionKeyStore& store) {
  const CheckedSessionKey check = CheckSessionKey(bsSessionKey, codePage, masterKey);
  if (check.unwrapAttempted) store.Replace(check.result == RC_OK ? kKeySize : 0, check.key.data());
  return check.result;
}

// EncryptToHex under the key in `store`.
inline ResultCode EncryptToHex(bool useMasterIv, uint32_t mode, const uint8_t* data,
                               uint32_t length, std::string& out,
                               const std::optional<platform::MasterKeyBytes>& masterKey,
                               const SessionKeyStore& store) {
  SessionKeyBytes key;
  const bool usable = store.Get(key);
  return EncryptToHex(useMasterIv, mode, data, length, out, masterKey, usable ? &key : nullptr);
}

}  // namespace kolvane::security
