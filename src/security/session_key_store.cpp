#include "security/session_key_store.h"

#include <cstring>

namespace kolvane::security {

void SessionKeyStore::Replace(uint32_t length, const uint8_t* key) {
  std::lock_guard lock(m_mutex);
  base::Wipe(m_key.data(), m_key.size());
  m_length = length;
  if (length == kKeySize && key != nullptr) std::memcpy(m_key.data(), key, kKeySize);
}

bool SessionKeyStore::Get(SessionKeyBytes& out) const {
  std::lock_guard lock(m_mutex);
  if (m_length != kKeySize) return false;
  out = m_key;
  return true;
}

uint32_t SessionKeyStore::Length() const {
  std::lock_guard lock(m_mutex);
  return m_length;
}

ResultCode CheckSessionKey(const std::optional<std::u16string>& bsSessionKey,
                           const platform::CodePage& codePage,
                           const std::optional<platform::MasterKeyBytes>& masterKey,
                           SessionKeyStore& store) {
  const CheckedSessionKey check = CheckSessionKey(bsSessionKey, codePage, masterKey);
  if (check.unwrapAttempted) store.Replace(check.result == RC_OK ? kKeySize : 0, check.key.data());
  return check.result;
}

ResultCode EncryptToHex(bool useMasterIv, uint32_t mode, const uint8_t* data, uint32_t length,
                        std::string& out, const std::optional<platform::MasterKeyBytes>& masterKey,
                        const SessionKeyStore& store) {
  SessionKeyBytes key;
  const bool usable = store.Get(key);
  return EncryptToHex(useMasterIv, mode, data, length, out, masterKey, usable ? &key : nullptr);
}

}  // namespace kolvane::security
