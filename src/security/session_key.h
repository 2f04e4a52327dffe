#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/result_code.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "security/session_key_store.h"

namespace kolvane::security {

// The longest wrapped session key text: its ciphertext area holds 260 bytes.
inline constexpr size_t kMaxSessionKeyDigits = 520;

// Unwraps the page's session key (hex of the key encrypted under the master key, CBC, zero IV,
// PKCS#5) into `store`, the checking object's own. 0; RC_SESSION_KEY_FORMAT for text that is not
// even-length hex of at most 520 digits (store kept); RC_SESSION_KEY_LENGTH for every failure of
// the unwrap itself, bad padding included (store left unusable); NTE_NO_KEY without a master key.
ResultCode CheckSessionKey(const std::optional<std::u16string>& bsSessionKey,
                           const platform::CodePage& codePage,
                           const std::optional<platform::MasterKeyBytes>& masterKey,
                           SessionKeyStore& store);

// Encrypts `length` (0..255) bytes under the session key in `store` into `out` as hex; `out` is
// unchanged on failure. The IV is the master key's first 8 bytes when useMasterIv, else zero.
ResultCode EncryptToHex(bool useMasterIv, uint32_t mode, const uint8_t* data, uint32_t length,
                        std::string& out, const std::optional<platform::MasterKeyBytes>& masterKey,
                        const SessionKeyStore& store);

}  // namespace kolvane::security
