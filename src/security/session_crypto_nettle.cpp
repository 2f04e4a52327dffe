#include <cstring>

#include "base/wipe.h"
#include "platform/last_error.h"
#include "platform/posix/nettle.h"
#include "security/session_crypto.h"

namespace kolvane::security {
namespace {

// The platform's code for an output area too small for the result.
constexpr ResultCode kErrorMoreData = 234;

[[noreturn]] void Fail(ResultCode code) {
  platform::SetLastError(code);
  Raise(code);
}

const platform::Nettle& Crypto() {
  const platform::Nettle* lib = platform::LoadNettle();
  if (lib == nullptr) Fail(NTE_FAIL);
  return *lib;
}

// The key schedule of one cipher call with the library that made it, wiped when it goes.
struct Schedule {
  const platform::Nettle* lib = nullptr;
  des3_ctx ctx;
  ~Schedule() { base::Wipe(&ctx, sizeof ctx); }
};

// The block functions as CBC calls them, on a Schedule.
void EncryptBlocks(const void* schedule, size_t length, uint8_t* dst, const uint8_t* src) {
  const auto& s = *static_cast<const Schedule*>(schedule);
  s.lib->des3_encrypt(&s.ctx, length, dst, src);
}
void DecryptBlocks(const void* schedule, size_t length, uint8_t* dst, const uint8_t* src) {
  const auto& s = *static_cast<const Schedule*>(schedule);
  s.lib->des3_decrypt(&s.ctx, length, dst, src);
}

class NettleSessionCrypto final : public SessionCrypto {
 public:
  ~NettleSessionCrypto() override {
    base::Wipe(m_key.data(), m_key.size());
    base::Wipe(m_iv, sizeof m_iv);
  }

  void ImportRawKey(const SessionKeyBytes& key) override {
    m_key = key;
    m_hasKey = true;
  }

  void SetIv(std::span<const uint8_t, kBlockSize> iv) override {
    std::memcpy(m_iv, iv.data(), kBlockSize);
  }

  void SetMode(uint32_t mode) override {
    if (mode != CRYPT_MODE_CBC && mode != CRYPT_MODE_ECB) Fail(platform::kErrorInvalidParameter);
    m_mode = mode;
  }

  void Decrypt(uint32_t mode, uint8_t* buffer, uint32_t& length) override {
    SetMode(mode);
    if (buffer == nullptr && length != 0) Fail(platform::kErrorInvalidParameter);
    // Only whole blocks can carry padding that checks out.
    if (length == 0 || length % kBlockSize != 0) Fail(NTE_BAD_DATA);
    const platform::Nettle& lib = Crypto();
    Transform(lib, false, buffer, length);
    // PKCS#5: 1 to 8 bytes, each holding their count.
    const uint8_t pad = buffer[length - 1];
    bool good = pad >= 1 && pad <= kBlockSize;
    for (uint32_t i = 1; good && i <= pad; ++i) good = buffer[length - i] == pad;
    if (!good) Fail(NTE_BAD_DATA);
    length -= pad;
  }

  void Encrypt(uint32_t mode, const uint8_t* data, uint32_t length, uint8_t* output,
               uint32_t capacity, uint32_t& outLength) override {
    SetMode(mode);
    if ((data == nullptr && length != 0) || output == nullptr)
      Fail(platform::kErrorInvalidParameter);
    if (length > UINT32_MAX - kBlockSize || PaddedLength(length) > capacity) Fail(kErrorMoreData);
    const platform::Nettle& lib = Crypto();
    if (!m_hasKey) Fail(NTE_NO_KEY);
    const uint32_t padded = PaddedLength(length);
    if (length != 0) std::memmove(output, data, length);
    std::memset(output + length, static_cast<int>(padded - length), padded - length);
    Transform(lib, true, output, padded);
    outLength = padded;
  }

 private:
  // En- or decrypts the whole blocks of `buffer` in place in the object's mode, under the key
  // as three keys: K1, K2, K1. A weak key is used as it is, as the other forms use it.
  void Transform(const platform::Nettle& lib, bool encrypt, uint8_t* buffer,
                 uint32_t length) const {
    if (!m_hasKey) Fail(NTE_NO_KEY);
    Schedule schedule;
    schedule.lib = &lib;
    {
      base::SecretBytes<DES3_KEY_SIZE> keys;
      std::memcpy(keys.data(), m_key.data(), kKeySize);
      std::memcpy(keys.data() + kKeySize, m_key.data(), DES3_KEY_SIZE - kKeySize);
      static_cast<void>(lib.des3_set_key(&schedule.ctx, keys.data()));
    }
    nettle_cipher_func* blocks = encrypt ? EncryptBlocks : DecryptBlocks;
    if (m_mode != CRYPT_MODE_CBC) {
      blocks(&schedule, length, buffer, buffer);
      return;
    }
    uint8_t iv[kBlockSize];
    std::memcpy(iv, m_iv, kBlockSize);
    (encrypt ? lib.cbc_encrypt : lib.cbc_decrypt)(&schedule, blocks, kBlockSize, iv, length, buffer,
                                                  buffer);
    base::Wipe(iv, sizeof iv);
  }

  SessionKeyBytes m_key;
  bool m_hasKey = false;
  // The provider's default IV is all zero until one is set.
  uint8_t m_iv[kBlockSize] = {};
  uint32_t m_mode = CRYPT_MODE_CBC;
};

}  // namespace

std::unique_ptr<SessionCrypto> MakeSessionCrypto() {
  return std::make_unique<NettleSessionCrypto>();
}

}  // namespace kolvane::security
