#pragma once
#include <cstdint>
#include <string>

namespace kolvane::platform::windows {

// SHA-1 of a file's content on CryptoAPI (the RSA full provider's default container, created
// when missing), the file read once in 8192-byte blocks.
struct FileSha1 {
  bool ok = false;
  uint8_t digest[20] = {};
  uint32_t error = 0;  // the failing call's last error when not ok
};
FileSha1 Sha1OfFile(const std::string& path);

// A CryptoAPI context for one unwrap or one encryption: the Enhanced provider in a key container
// named after a fresh UUID, with a 512-bit exchange key that only serves to load a raw two-key
// triple-DES key through a SIMPLEBLOB. The container is deleted when the object goes. Every
// failure raises a ResultException with the system's code (or the RPC status).
class TripleDesContext {
 public:
  TripleDesContext();
  ~TripleDesContext();
  TripleDesContext(const TripleDesContext&) = delete;
  TripleDesContext& operator=(const TripleDesContext&) = delete;

  void ImportRawKey(const uint8_t* key16);
  void SetIv(const uint8_t* iv8);
  void SetMode(uint32_t mode);
  // In place, final block: `length` is the ciphertext length on entry, the plaintext's on return.
  void Decrypt(uint8_t* buffer, uint32_t& length);
  // The ciphertext size CryptEncrypt asks for `length` bytes; then the encryption in place of a
  // buffer of that size holding the data in its first `length` bytes.
  uint32_t EncryptedSize(uint32_t length);
  void EncryptInPlace(uint8_t* buffer, uint32_t length, uint32_t capacity, uint32_t& outLength);

 private:
  void Release();

  uintptr_t m_provider = 0;
  uintptr_t m_exchangeKey = 0;
  uintptr_t m_importedKey = 0;
  std::string m_container;
};

}  // namespace kolvane::platform::windows
