#include "security/session_key.h"

#include <algorithm>
#include <array>

#include "base/hex.h"
#include "base/wipe.h"
#include "platform/last_error.h"
#include "security/session_crypto.h"
#include "security/session_key_store.h"

namespace kolvane::security {
namespace {

constexpr size_t kAreaSize = 260;
constexpr uint32_t kMaxPlaintext = 255;

// Wipes a fixed area however the call ends.
struct WipedArea {
  std::array<uint8_t, kAreaSize> bytes{};
  ~WipedArea() { base::Wipe(bytes.data(), bytes.size()); }
};

std::span<const uint8_t, kBlockSize> IvOf(const platform::MasterKeyBytes& key) {
  return std::span<const uint8_t, kBlockSize>(key.data(), kBlockSize);
}

}  // namespace

ResultCode CheckSessionKey(const std::optional<std::u16string>& bsSessionKey,
                           const platform::CodePage& codePage,
                           const std::optional<platform::MasterKeyBytes>& masterKey,
                           SessionKeyStore& store) {
  if (!bsSessionKey) return RC_SESSION_KEY_FORMAT;
  size_t count = bsSessionKey->size();
  if (count % 2 != 0 || count > kMaxSessionKeyDigits) return RC_SESSION_KEY_FORMAT;
  uint32_t n = static_cast<uint32_t>(count / 2);
  std::string text = codePage.FromUtf16(*bsSessionKey);
  WipedArea area;
  bool hex = base::HexToBytes(text, area.bytes.data(), n);
  base::Wipe(text);
  if (!hex) return RC_SESSION_KEY_FORMAT;
  try {
    if (!masterKey) Raise(NTE_NO_KEY);
    auto crypto = MakeSessionCrypto();
    crypto->ImportRawKey(*masterKey);
    // Bad padding and a plaintext of the wrong length must look alike to the page: were they
    // told apart, the page could decrypt any wrapped key a byte at a time (a padding oracle).
    // So every failure of the unwrap itself gives one code and leaves the store unusable.
    bool unwrapped = true;
    try {
      crypto->Decrypt(CRYPT_MODE_CBC, area.bytes.data(), n);
    } catch (const ResultException&) {
      unwrapped = false;
    }
    if (!unwrapped || n != kKeySize) {
      store.Replace(0, nullptr);
      platform::SetLastError(RC_SESSION_KEY_LENGTH);
      return RC_SESSION_KEY_LENGTH;
    }
    store.Replace(n, area.bytes.data());
    return RC_OK;
  } catch (const ResultException& e) {
    return e.code;
  }
}

ResultCode EncryptToHex(bool useMasterIv, uint32_t mode, const uint8_t* data, uint32_t length,
                        std::string& out, const std::optional<platform::MasterKeyBytes>& masterKey,
                        const SessionKeyStore& store) {
  try {
    SessionKeyBytes key;
    if (!store.Get(key)) return RC_SESSION_KEY_LENGTH;
    if (length > kMaxPlaintext || (data == nullptr && length != 0))
      Raise(platform::kErrorInvalidParameter);
    auto crypto = MakeSessionCrypto();
    const uint8_t zeroIv[kBlockSize] = {};
    if (useMasterIv && !masterKey) Raise(NTE_NO_KEY);
    crypto->ImportRawKey(key);
    crypto->SetIv(useMasterIv ? IvOf(*masterKey) : std::span<const uint8_t, kBlockSize>(zeroIv));
    WipedArea area;
    uint32_t written = 0;
    crypto->Encrypt(mode, data, length, area.bytes.data(), kAreaSize, written);
    out = base::BytesToHex(area.bytes.data(), written);
    return RC_OK;
  } catch (const ResultException& e) {
    return e.code;
  }
}

}  // namespace kolvane::security
