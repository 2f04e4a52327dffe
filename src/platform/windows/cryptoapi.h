#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/windows/crypt_handles.h"

namespace kolvane::platform::windows {

// SHA-1 of a file's content on CryptoAPI (the RSA full provider's default container, created
// when missing), the file read once in 8192-byte blocks.
struct FileSha1 {
  bool ok = false;
  uint8_t digest[20] = {};
  uint32_t error = 0;  // the failing call's last error when not ok
};
FileSha1 Sha1OfFile(const std::string& path);

// What loads raw keys into CryptoAPI: the Enhanced provider in a verify context (no key
// container, nothing on disk) with a 512-bit exchange key in memory (unit_exchange_key.h). One for
// the process, made by the first TripleDesContext and kept by the process until ReleaseKeyLoader.
struct KeyLoader;

// A CryptoAPI context for one unwrap or one encryption: a two-key triple-DES key loaded through
// a SIMPLEBLOB with the process's exchange key. Every failure raises a ResultException with the
// system's code.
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
  // The loader outlives the key imported on its provider.
  std::shared_ptr<KeyLoader> m_loader;
  CryptKey m_importedKey;
};

// Lets the process's key loader go (the next TripleDesContext makes a new one); contexts still
// alive keep theirs until they go. For a module about to be unloaded: nothing is left.
void ReleaseKeyLoader();

}  // namespace kolvane::platform::windows
