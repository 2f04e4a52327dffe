#pragma once
#include <openssl/evp.h>

namespace kolvane::platform {

// OpenSSL's libcrypto, bound at run time: loading it and starting its provider costs a few
// milliseconds that a host answering its first requests should not wait for. Loaded once,
// never unloaded, with the two ciphers and the digest fetched once for the life of the process.
struct Libcrypto {
  decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
  decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
  decltype(&::EVP_CipherInit_ex) EVP_CipherInit_ex;
  decltype(&::EVP_CipherUpdate) EVP_CipherUpdate;
  decltype(&::EVP_CipherFinal_ex) EVP_CipherFinal_ex;
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
  decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
  decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
  decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
  // Two-key triple DES (DES-EDE) in CBC and ECB, and SHA-1.
  const EVP_CIPHER* desEdeCbc;
  const EVP_CIPHER* desEdeEcb;
  const EVP_MD* sha1;
};

// The bound library, loaded on the first call (a call made meanwhile on another thread waits
// for it); nullptr when it cannot be loaded or lacks what is needed, on every call then.
const Libcrypto* LoadLibcrypto();

// Starts the load on a thread of its own and returns at once, so that the first cryptographic
// use finds it done; the thread is joined by AwaitLibcrypto, else when the process ends normally.
void PrepareLibcrypto();

// LoadLibcrypto, after joining the thread PrepareLibcrypto started (if it did): no thread of the
// preparation is left. From the thread that called PrepareLibcrypto.
const Libcrypto* AwaitLibcrypto();

// For a process about to leave by _exit: the thread PrepareLibcrypto started, if it still runs,
// is left to the exit rather than waited for. From the thread that called PrepareLibcrypto.
void AbandonLibcryptoPreparation();

}  // namespace kolvane::platform
