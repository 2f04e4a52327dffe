/*
 * Implements SessionCrypto with triple DES from libcrypto, whose functions are reached through a
 * loaded table. The object keeps key, IV and mode as plain fields, and Start builds a fresh cipher
 * context from them for each operation, so no chaining state passes from one call to the next.
 * Errors carry the codes of the Windows provider, such as NTE_BAD_DATA, so callers can treat both
 * alike.
 */
#include <cstring>

#include "base/wipe.h"
#include "platform/last_error.h"
#include "platform/libcrypto.h"
#include "security/session_crypto.h"

namespace kolvane::security {
namespace {

// The platform's code for an output area too small for the result.
constexpr ResultCode kErrorMoreData = 234;

// Sets the last error as well as raising, so both ways of reading the failure agree.
[[noreturn]] void Fail(ResultCode code) {
  platform::SetLastError(code);
  Raise(code);
}

// Carries the function table because the free function is known only through it; the table must
// outlive the context.
struct CipherContextDeleter {
  const platform::Libcrypto* lib;
  void operator()(EVP_CIPHER_CTX* ctx) const { lib->EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const platform::Libcrypto& Crypto() {
  const platform::Libcrypto* lib = platform::LoadLibcrypto();
  if (lib == nullptr) Fail(NTE_FAIL);
  return *lib;
}

class OpenSslSessionCrypto final : public SessionCrypto {
 public:
  ~OpenSslSessionCrypto() override {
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
    const platform::Libcrypto& lib = Crypto();
    CipherContext ctx = Start(lib, false);
    int part = 0, last = 0;
    // Decrypts in place. libcrypto holds back the last block until the final call, which checks
    // the padding: 24 bytes that hold 16 of data give part 16 and last 0.
    if (lib.EVP_CipherUpdate(ctx.get(), buffer, &part, buffer, static_cast<int>(length)) != 1)
      Fail(NTE_FAIL);
    // A wrong key usually shows here, as padding that does not check out. The length is still
    // unchanged, though the buffer is already overwritten.
    if (lib.EVP_CipherFinal_ex(ctx.get(), buffer + part, &last) != 1) Fail(NTE_BAD_DATA);
    length = static_cast<uint32_t>(part + last);
  }

  void Encrypt(uint32_t mode, const uint8_t* data, uint32_t length, uint8_t* output,
               uint32_t capacity, uint32_t& outLength) override {
    SetMode(mode);
    if ((data == nullptr && length != 0) || output == nullptr)
      Fail(platform::kErrorInvalidParameter);
    // The first test keeps PaddedLength from wrapping around for lengths near the 32-bit limit.
    if (length > UINT32_MAX - kBlockSize || PaddedLength(length) > capacity) Fail(kErrorMoreData);
    const platform::Libcrypto& lib = Crypto();
    CipherContext ctx = Start(lib, true);
    int part = 0, last = 0;
    // Empty data skips the update and still yields one block of padding from the final call.
    if (length != 0 &&
        lib.EVP_CipherUpdate(ctx.get(), output, &part, data, static_cast<int>(length)) != 1)
      Fail(NTE_FAIL);
    if (lib.EVP_CipherFinal_ex(ctx.get(), output + part, &last) != 1) Fail(NTE_FAIL);
    outLength = static_cast<uint32_t>(part + last);
  }

 private:
  CipherContext Start(const platform::Libcrypto& lib, bool encrypt) {
    if (!m_hasKey) Fail(NTE_NO_KEY);
    CipherContext ctx(lib.EVP_CIPHER_CTX_new(), CipherContextDeleter{&lib});
    if (!ctx) Fail(platform::kErrorNotEnoughMemory);
    const EVP_CIPHER* cipher = m_mode == CRYPT_MODE_CBC ? lib.desEdeCbc : lib.desEdeEcb;
    const unsigned char* iv = m_mode == CRYPT_MODE_CBC ? m_iv : nullptr;
    // Padding is on by default in libcrypto, which is what the final calls rely on.
    if (lib.EVP_CipherInit_ex(ctx.get(), cipher, nullptr, m_key.data(), iv, encrypt ? 1 : 0) != 1)
      Fail(NTE_FAIL);
    return ctx;
  }

  SessionKeyBytes m_key;
  // Guards m_key, which holds no meaningful value until ImportRawKey has run.
  bool m_hasKey = false;
  // The provider's default IV is all zero until one is set.
  uint8_t m_iv[kBlockSize] = {};
  uint32_t m_mode = CRYPT_MODE_CBC;
};

}  // namespace

std::unique_ptr<SessionCrypto> MakeSessionCrypto() {
  return std::make_unique<OpenSslSessionCrypto>();
}

}  // namespace kolvane::security
