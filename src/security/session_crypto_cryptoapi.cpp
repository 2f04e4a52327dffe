#include <cstring>
#include <vector>

#include "base/wipe.h"
#include "platform/last_error.h"
#include "platform/windows/cryptoapi.h"
#include "security/session_crypto.h"

namespace kolvane::security {
namespace {

// The platform's code for an output area too small for the result.
constexpr ResultCode kErrorMoreData = 234;

// The session crypto on the system's CryptoAPI, as the Windows component runs it.
class CryptoApiSessionCrypto final : public SessionCrypto {
 public:
  void ImportRawKey(const SessionKeyBytes& key) override { m_context.ImportRawKey(key.data()); }
  void SetIv(std::span<const uint8_t, kBlockSize> iv) override { m_context.SetIv(iv.data()); }
  void SetMode(uint32_t mode) override { m_context.SetMode(mode); }

  void Decrypt(uint32_t mode, uint8_t* buffer, uint32_t& length) override {
    SetMode(mode);
    m_context.Decrypt(buffer, length);
  }

  void Encrypt(uint32_t mode, const uint8_t* data, uint32_t length, uint8_t* output,
               uint32_t capacity, uint32_t& outLength) override {
    SetMode(mode);
    uint32_t size = m_context.EncryptedSize(length);
    if (size < length || size > capacity) {
      platform::SetLastError(kErrorMoreData);
      Raise(kErrorMoreData);
    }
    std::vector<uint8_t> work(size);
    struct WipeWork {
      std::vector<uint8_t>& w;
      ~WipeWork() { base::Wipe(w); }
    } wipe{work};
    if (length != 0) std::memcpy(work.data(), data, length);
    uint32_t written = 0;
    m_context.EncryptInPlace(work.data(), length, size, written);
    if (written > capacity) Raise(kErrorMoreData);
    std::memcpy(output, work.data(), written);
    outLength = written;
  }

 private:
  platform::windows::TripleDesContext m_context;
};

}  // namespace

std::unique_ptr<SessionCrypto> MakeSessionCrypto() {
  return std::make_unique<CryptoApiSessionCrypto>();
}

}  // namespace kolvane::security
