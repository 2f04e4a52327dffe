/*
 * Wraps a session key and opens encrypted results, each call making its own crypto object and
 * importing one raw key into it. A ResultException raised on the way becomes the returned code;
 * other exceptions pass through.
 */
#include "bank/bank_side.h"

#include <array>

#include "base/hex.h"
#include "base/wipe.h"
#include "platform/last_error.h"

namespace kolvane::bank {

using security::CRYPT_MODE_CBC;
using security::kBlockSize;
using security::kKeySize;
using security::MakeSessionCrypto;
using security::PaddedLength;
using security::SessionKeyBytes;

ResultCode WrapSessionKey(const platform::MasterKeyBytes& masterKey,
                          const SessionKeyBytes& sessionKey, std::string& hexOut) {
  try {
    auto crypto = MakeSessionCrypto();
    crypto->ImportRawKey(masterKey);
    // A 16-byte key fills two blocks, so the padding adds a whole third: 24 bytes, 48 hex digits.
    std::array<uint8_t, PaddedLength(kKeySize)> wrapped{};
    uint32_t written = 0;
    crypto->Encrypt(CRYPT_MODE_CBC, sessionKey.data(), kKeySize, wrapped.data(),
                    static_cast<uint32_t>(wrapped.size()), written);
    hexOut = base::BytesToHex(wrapped.data(), written);
    return RC_OK;
  } catch (const ResultException& e) {
    return e.code;
  }
}

ResultCode DecryptResult(const SessionKeyBytes& sessionKey, uint32_t mode,
                         const std::optional<platform::MasterKeyBytes>& masterKey,
                         const uint8_t* data, uint32_t length, std::vector<uint8_t>& plaintext) {
  try {
    // A null pointer passes only with length 0, which gives an empty buffer.
    if (data == nullptr && length != 0) Raise(platform::kErrorInvalidParameter);
    auto crypto = MakeSessionCrypto();
    crypto->ImportRawKey(sessionKey);
    if (mode == CRYPT_MODE_CBC) {
      if (!masterKey) Raise(NTE_NO_KEY);
      crypto->SetIv(std::span<const uint8_t, kBlockSize>(masterKey->data(), kBlockSize));
    }
    std::vector<uint8_t> buffer(data, data + length);
    // Works in place and sets length to the plaintext's size, so the resize drops the padding.
    crypto->Decrypt(mode, buffer.data(), length);
    buffer.resize(length);
    // Reached only after success, so a failure leaves the caller's plaintext untouched.
    plaintext = std::move(buffer);
    return RC_OK;
  } catch (const ResultException& e) {
    return e.code;
  }
}

}  // namespace kolvane::bank
