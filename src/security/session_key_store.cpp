/*
 * Keeps one session key behind a mutex and lets the stored length decide whether a reader gets it.
 */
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
  // `out` stays untouched here, and a store never filled has length 0, so it is refused too.
  if (m_length != kKeySize) return false;
  out = m_key;
  return true;
}

uint32_t SessionKeyStore::Length() const {
  std::lock_guard lock(m_mutex);
  return m_length;
}

}  // namespace kolvane::security
