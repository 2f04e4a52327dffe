#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "base/result_code.h"
#include "base/wipe.h"

namespace kolvane::security {

// Cipher mode values as the platform's crypto API numbers them.
inline constexpr uint32_t CRYPT_MODE_CBC = 1;
inline constexpr uint32_t CRYPT_MODE_ECB = 2;

inline constexpr uint32_t kBlockSize = 8;
inline constexpr uint32_t kKeySize = 16;

// A two-key triple-DES key: K1 = bytes 0..7, K2 = bytes 8..15, K3 = K1.
using SessionKeyBytes = base::SecretBytes<kKeySize>;

// The crypto context of one unwrap or one encryption: two-key triple DES with PKCS#5 padding.
// Every failure raises a ResultException; the key is wiped when the object goes.
class SessionCrypto {
 public:
  SessionCrypto() = default;
  SessionCrypto(const SessionCrypto&) = delete;
  SessionCrypto& operator=(const SessionCrypto&) = delete;
  virtual ~SessionCrypto() = default;

  virtual void ImportRawKey(const SessionKeyBytes& key) = 0;
  virtual void SetIv(std::span<const uint8_t, kBlockSize> iv) = 0;
  virtual void SetMode(uint32_t mode) = 0;
  // In place; `length` is the ciphertext length on entry and the plaintext length on return.
  virtual void Decrypt(uint32_t mode, uint8_t* buffer, uint32_t& length) = 0;
  // `output` holds `capacity` bytes; `outLength` receives the ciphertext length.
  virtual void Encrypt(uint32_t mode, const uint8_t* data, uint32_t length, uint8_t* output,
                       uint32_t capacity, uint32_t& outLength) = 0;
};

// The ciphertext length PKCS#5 padding gives for `length` bytes of plaintext.
constexpr uint32_t PaddedLength(uint32_t length) { return (length / kBlockSize + 1) * kBlockSize; }

// The platform's form: CryptoAPI on Windows, nettle elsewhere.
std::unique_ptr<SessionCrypto> MakeSessionCrypto();

}  // namespace kolvane::security
