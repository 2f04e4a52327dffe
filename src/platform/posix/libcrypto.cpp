#include "platform/posix/libcrypto.h"

#include <openssl/crypto.h>

#include "platform/posix/run_time_library.h"

namespace kolvane::platform {
namespace {

bool Load(Libcrypto& lib) {
  // By its soname, as the loader would have found it at start-up; it stays loaded because its
  // global state and the fetched algorithms live as long as the process.
  void* handle = dlopen(KOLVANE_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return false;
  decltype(&::OPENSSL_init_crypto) init = nullptr;
  decltype(&::EVP_MD_fetch) fetchDigest = nullptr;
  if (!BindSymbol(handle, "OPENSSL_init_crypto", init) ||
      !BindSymbol(handle, "EVP_MD_fetch", fetchDigest) ||
      !BindSymbol(handle, "EVP_MD_CTX_new", lib.EVP_MD_CTX_new) ||
      !BindSymbol(handle, "EVP_MD_CTX_free", lib.EVP_MD_CTX_free) ||
      !BindSymbol(handle, "EVP_DigestInit_ex", lib.EVP_DigestInit_ex) ||
      !BindSymbol(handle, "EVP_DigestUpdate", lib.EVP_DigestUpdate) ||
      !BindSymbol(handle, "EVP_DigestFinal_ex", lib.EVP_DigestFinal_ex))
    return false;
  // The system's OpenSSL configuration would only cost time here (the digest is the default
  // provider's); no cleanup at exit, since a digest may still run on another thread.
  if (init(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) return false;
  lib.sha1 = fetchDigest(nullptr, "SHA1", nullptr);
  return lib.sha1 != nullptr;
}

}  // namespace

const Libcrypto* LoadLibcrypto() { return LoadOnce<Libcrypto, Load>(); }

}  // namespace kolvane::platform
