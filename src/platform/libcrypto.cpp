#include "platform/libcrypto.h"

#include <dlfcn.h>
#include <openssl/crypto.h>

#include <mutex>

#include "base/stoppable_thread.h"

namespace kolvane::platform {
namespace {

template <typename Function>
bool Bind(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

bool Load(Libcrypto& lib) {
  // By its soname, as the loader would have found it at start-up; it stays loaded because its
  // global state and the fetched algorithms live as long as the process.
  void* handle = dlopen(KOLVANE_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return false;
  decltype(&::OPENSSL_init_crypto) init = nullptr;
  decltype(&::EVP_CIPHER_fetch) fetchCipher = nullptr;
  decltype(&::EVP_MD_fetch) fetchDigest = nullptr;
  if (!Bind(handle, "OPENSSL_init_crypto", init) ||
      !Bind(handle, "EVP_CIPHER_fetch", fetchCipher) ||
      !Bind(handle, "EVP_MD_fetch", fetchDigest) ||
      !Bind(handle, "EVP_CIPHER_CTX_new", lib.EVP_CIPHER_CTX_new) ||
      !Bind(handle, "EVP_CIPHER_CTX_free", lib.EVP_CIPHER_CTX_free) ||
      !Bind(handle, "EVP_CipherInit_ex", lib.EVP_CipherInit_ex) ||
      !Bind(handle, "EVP_CipherUpdate", lib.EVP_CipherUpdate) ||
      !Bind(handle, "EVP_CipherFinal_ex", lib.EVP_CipherFinal_ex) ||
      !Bind(handle, "EVP_MD_CTX_new", lib.EVP_MD_CTX_new) ||
      !Bind(handle, "EVP_MD_CTX_free", lib.EVP_MD_CTX_free) ||
      !Bind(handle, "EVP_DigestInit_ex", lib.EVP_DigestInit_ex) ||
      !Bind(handle, "EVP_DigestUpdate", lib.EVP_DigestUpdate) ||
      !Bind(handle, "EVP_DigestFinal_ex", lib.EVP_DigestFinal_ex))
    return false;
  // The system's OpenSSL configuration would only cost time here (the algorithms are the
  // default provider's); no cleanup at exit, since a load may still run on the preparing thread.
  if (init(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) return false;
  lib.desEdeCbc = fetchCipher(nullptr, "DES-EDE-CBC", nullptr);
  lib.desEdeEcb = fetchCipher(nullptr, "DES-EDE-ECB", nullptr);
  lib.sha1 = fetchDigest(nullptr, "SHA1", nullptr);
  return lib.desEdeCbc != nullptr && lib.desEdeEcb != nullptr && lib.sha1 != nullptr;
}

struct Loaded {
  std::once_flag once;
  Libcrypto lib{};
  bool ok = false;
};

Loaded& State() {
  static Loaded state;
  return state;
}

// The preparing thread, joined at exit so that it never outlives the objects it uses.
struct Preparer {
  std::once_flag once;
  base::StoppableThread thread;
};

Preparer& Preparation() {
  // Constructed after the loaded state, so destroyed (and joined) before it.
  State();
  static Preparer preparer;
  return preparer;
}

}  // namespace

const Libcrypto* LoadLibcrypto() {
  Loaded& state = State();
  std::call_once(state.once, [&] { state.ok = Load(state.lib); });
  return state.ok ? &state.lib : nullptr;
}

void PrepareLibcrypto() {
  Preparer& preparer = Preparation();
  std::call_once(preparer.once, [&] {
    preparer.thread = base::StoppableThread([](std::stop_token) { LoadLibcrypto(); });
  });
}

const Libcrypto* AwaitLibcrypto() {
  Preparer& preparer = Preparation();
  preparer.thread.Join();
  return LoadLibcrypto();
}

void AbandonLibcryptoPreparation() {
  Preparer& preparer = Preparation();
  preparer.thread.Leave();
}

}  // namespace kolvane::platform
