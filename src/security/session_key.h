#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/result_code.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "security/session_crypto.h"

namespace kolvane::security {

// The longest wrapped session key text: its ciphertext area holds 260 bytes.
inline constexpr size_t kMaxSessionKeyDigits = 520;

// What one check of the page's session key gives.
struct CheckedSessionKey {
  ResultCode result = RC_SESSION_KEY_FORMAT;
  // The unwrapped key; meaningful only when result is 0.
  SessionKeyBytes key;
  // The check reached the unwrap: a key the caller kept from an earlier check is no longer the
  // one to encrypt under, whatever the result.
  bool unwrapAttempted = false;
};

// Unwraps the page's session key (hex of the key encrypted under the master key, CBC, zero IV,
// PKCS#5). 0 with the key; RC_SESSION_KEY_FORMAT for text that is not even-length hex of at most
// 520 digits; RC_SESSION_KEY_LENGTH for every failure of the unwrap itself, bad padding included;
// NTE_NO_KEY without a master key.
CheckedSessionKey CheckSessionKey(const std::optional<std::u16string>& bsSessionKey,
                                  const platform::CodePage& codePage,
                                  const std::optional<platform::MasterKeyBytes>& masterKey);

// Encrypts `length` (0..255) bytes under `key` into `out` as hex; `out` is unchanged on failure.
// Without a key, RC_SESSION_KEY_LENGTH. The IV is the master key's first 8 bytes when
// useMasterIv, else zero.
ResultCode EncryptToHex(bool useMasterIv, uint32_t mode, const uint8_t* data, uint32_t length,
                        std::string& out, const std::optional<platform::MasterKeyBytes>& masterKey,
                        const SessionKeyBytes* key);

}  // namespace kolvane::security
