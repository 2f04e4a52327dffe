#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/hex.h"
#include "platform/settings.h"
#include "security/session_crypto.h"

namespace kolvane::security::test {

inline constexpr char kMasterHex[] = "0123456789ABCDEFFEDCBA9876543210";
inline constexpr char kSessionHex[] = "00112233445566778899AABBCCDDEEFF";
inline constexpr char kOtherSessionHex[] = "A1B2C3D4E5F60718293A4B5C6D7E8F90";

template <size_t N>
base::SecretBytes<N> KeyFromHex(const char* hex) {
  base::SecretBytes<N> key;
  base::HexToBytes(hex, key.data(), N);
  return key;
}

inline std::optional<platform::MasterKeyBytes> Master() { return KeyFromHex<16>(kMasterHex); }

inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out(hex.size() / 2);
  base::HexToBytes(hex, out.data(), out.size());
  return out;
}

// Plaintext of `n` bytes that differ from each other.
inline std::vector<uint8_t> Sample(size_t n) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  return data;
}

}  // namespace kolvane::security::test

namespace kolvane::security::test {

// Hex of `plaintext` encrypted under the master key in CBC mode with a zero IV, PKCS#5: how a
// bank wraps a session key, for any length.
inline std::string Wrap(const std::vector<uint8_t>& plaintext) {
  auto crypto = MakeSessionCrypto();
  crypto->ImportRawKey(*Master());
  std::vector<uint8_t> out(PaddedLength(static_cast<uint32_t>(plaintext.size())));
  uint32_t written = 0;
  crypto->Encrypt(CRYPT_MODE_CBC, plaintext.data(), static_cast<uint32_t>(plaintext.size()),
                  out.data(), static_cast<uint32_t>(out.size()), written);
  return base::BytesToHex(out.data(), written);
}

inline std::u16string Wide(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace kolvane::security::test
