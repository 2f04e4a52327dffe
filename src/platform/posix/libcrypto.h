#pragma once
#include <openssl/evp.h>

namespace kolvane::platform {

// OpenSSL's libcrypto for its SHA-1, the fastest at hand, bound at run time: loading it and
// starting its provider costs a few milliseconds and some 3 MB that only the library digest
// needs. Loaded once, never unloaded, with the digest fetched once for the life of the process.
struct Libcrypto {
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free;
  decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex;
  decltype(&::EVP_DigestUpdate) EVP_DigestUpdate;
  decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex;
  const EVP_MD* sha1;
};

// The bound library, loaded on the first call (a call made meanwhile on another thread waits
// for it); nullptr when it cannot be loaded or lacks what is needed, on every call then.
const Libcrypto* LoadLibcrypto();

}  // namespace kolvane::platform
