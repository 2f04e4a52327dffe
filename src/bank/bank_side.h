#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result_code.h"
#include "platform/settings.h"
#include "security/session_crypto.h"

namespace kolvane::bank {

// What the bank's side does with the component's primitives: for integrators' tools and tests.
// Never part of the component, which only unwraps and encrypts.

// The 48 hex digits of `sessionKey` wrapped under `masterKey` (CBC, zero IV, PKCS#5).
ResultCode WrapSessionKey(const platform::MasterKeyBytes& masterKey,
                          const security::SessionKeyBytes& sessionKey, std::string& hexOut);

// Decrypts an encrypted result under `sessionKey`: CBC with the master key's first 8 bytes as
// IV (TrancNo, TAC) or ECB (TACMAC, masterKey unused). `plaintext` is unchanged on failure.
ResultCode DecryptResult(const security::SessionKeyBytes& sessionKey, uint32_t mode,
                         const std::optional<platform::MasterKeyBytes>& masterKey,
                         const uint8_t* data, uint32_t length, std::vector<uint8_t>& plaintext);

}  // namespace kolvane::bank
