#include "platform/windows/cryptoapi.h"

#include <cstring>
#include <mutex>

#include "base/result_code.h"
#include "base/wipe.h"
#include "platform/windows/unit_exchange_key.h"
#include "platform/windows/win32.h"
// After <windows.h>: the lean form leaves it out.
#include <wincrypt.h>

namespace kolvane::platform::windows {

struct KeyLoader {
  CryptProvider provider;
  CryptKey exchangeKey;
  // Wrapping with the exchange key and importing happen one at a time on the shared provider.
  std::mutex importing;
};

namespace {

constexpr char kProvider[] = "Microsoft Enhanced Cryptographic Provider v1.0";
constexpr DWORD kBlockRead = 8192;
// 12 bytes of header and algorithm ids, then the 64 bytes that a 512-bit RSA key produces.
constexpr DWORD kSimpleBlobSize = 76;
constexpr DWORD kWrappedKeySize = 64;

[[noreturn]] void RaiseLastError() { Raise(::GetLastError()); }

HCRYPTPROV Prov(const CryptProvider& h) { return static_cast<HCRYPTPROV>(h.Get()); }
HCRYPTKEY Key(const CryptKey& h) { return static_cast<HCRYPTKEY>(h.Get()); }
HCRYPTHASH Hash(const CryptHash& h) { return static_cast<HCRYPTHASH>(h.Get()); }

// An open file, closed when this goes.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : m_handle(handle) {}
  ~FileHandle() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Raises the system's code unless the loader could be made; nothing of a failed attempt stays.
std::shared_ptr<KeyLoader> MakeKeyLoader() {
  auto loader = std::make_shared<KeyLoader>();
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, nullptr, kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
    RaiseLastError();
  loader->provider.Reset(provider);
  HCRYPTKEY exchange = 0;
  if (!CryptImportKey(provider, kUnitExchangeKeyBlob, sizeof kUnitExchangeKeyBlob, 0, 0, &exchange))
    RaiseLastError();
  loader->exchangeKey.Reset(exchange);
  return loader;
}

// The process's loader; a module that is never unloaded keeps it until the process ends, whose
// end takes the in-memory keys with it.
struct SharedLoader {
  std::mutex mutex;
  std::shared_ptr<KeyLoader> loader;
};

SharedLoader& Shared() {
  // Never destroyed: at the process's end the provider's own module may be gone before this one.
  static SharedLoader* shared = new SharedLoader;
  return *shared;
}

std::shared_ptr<KeyLoader> ProcessKeyLoader() {
  SharedLoader& shared = Shared();
  std::lock_guard lock(shared.mutex);
  if (!shared.loader) shared.loader = MakeKeyLoader();
  return shared.loader;
}

}  // namespace

FileSha1 Sha1OfFile(const std::string& path) {
  FileSha1 r;
  CryptProvider provider;
  CryptHash hash;
  auto fail = [&] { r.error = ::GetLastError(); };
  HCRYPTPROV acquired = 0;
  if (!CryptAcquireContextA(&acquired, nullptr, nullptr, PROV_RSA_FULL, 0) &&
      !CryptAcquireContextA(&acquired, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET)) {
    fail();
    return r;
  }
  provider.Reset(acquired);
  HCRYPTHASH created = 0;
  if (!CryptCreateHash(Prov(provider), CALG_SHA1, 0, 0, &created)) {
    fail();
    return r;
  }
  hash.Reset(created);
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    fail();
    return r;
  }
  static_assert(kBlockRead == 8192);
  unsigned char block[kBlockRead];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), block, kBlockRead, &got, nullptr)) {
      fail();
      return r;
    }
    if (got == 0) break;
    if (!CryptHashData(Hash(hash), block, got, 0)) {
      fail();
      return r;
    }
  }
  DWORD size = sizeof r.digest;
  if (CryptGetHashParam(Hash(hash), HP_HASHVAL, r.digest, &size, 0) && size == sizeof r.digest)
    r.ok = true;
  else
    fail();
  return r;
}

TripleDesContext::TripleDesContext() : m_loader(ProcessKeyLoader()) {}

TripleDesContext::~TripleDesContext() = default;

void TripleDesContext::ImportRawKey(const uint8_t* key16) {
  BYTE blob[kSimpleBlobSize] = {};
  struct WipeBlob {
    BYTE* b;
    ~WipeBlob() { base::Wipe(b, kSimpleBlobSize); }
  } wipe{blob};
  blob[0] = SIMPLEBLOB;
  blob[1] = 0x02;
  const uint32_t keyAlg = CALG_3DES_112, wrapAlg = CALG_RSA_KEYX;
  for (int i = 0; i < 4; ++i) {
    blob[4 + i] = static_cast<BYTE>(keyAlg >> (8 * i));
    blob[8 + i] = static_cast<BYTE>(wrapAlg >> (8 * i));
  }
  std::memcpy(blob + 12, key16, 16);
  m_importedKey.Reset();
  std::lock_guard lock(m_loader->importing);
  DWORD length = 16;
  if (!CryptEncrypt(Key(m_loader->exchangeKey), 0, TRUE, 0, blob + 12, &length, kWrappedKeySize))
    RaiseLastError();
  HCRYPTKEY imported = 0;
  if (!CryptImportKey(Prov(m_loader->provider), blob, kSimpleBlobSize, Key(m_loader->exchangeKey),
                      CRYPT_EXPORTABLE, &imported))
    RaiseLastError();
  m_importedKey.Reset(imported);
}

void TripleDesContext::SetIv(const uint8_t* iv8) {
  CryptSetKeyParam(Key(m_importedKey), KP_IV, const_cast<BYTE*>(iv8), 0);
}

void TripleDesContext::SetMode(uint32_t mode) {
  DWORD value = mode;
  CryptSetKeyParam(Key(m_importedKey), KP_MODE, reinterpret_cast<BYTE*>(&value), 0);
}

void TripleDesContext::Decrypt(uint8_t* buffer, uint32_t& length) {
  DWORD n = length;
  // TRUE marks the final block, so the padding is checked and removed; length changes only on
  // success.
  if (!CryptDecrypt(Key(m_importedKey), 0, TRUE, 0, buffer, &n)) RaiseLastError();
  length = n;
}

uint32_t TripleDesContext::EncryptedSize(uint32_t length) {
  DWORD n = length;
  // With no buffer, CryptEncrypt only reports the size. Padding is always added, so 16 bytes need
  // 24.
  if (!CryptEncrypt(Key(m_importedKey), 0, TRUE, 0, nullptr, &n, 0)) RaiseLastError();
  return n;
}

void TripleDesContext::EncryptInPlace(uint8_t* buffer, uint32_t length, uint32_t capacity,
                                      uint32_t& outLength) {
  DWORD n = length;
  if (!CryptEncrypt(Key(m_importedKey), 0, TRUE, 0, buffer, &n, capacity)) RaiseLastError();
  outLength = n;
}

void ReleaseKeyLoader() {
  SharedLoader& shared = Shared();
  std::shared_ptr<KeyLoader> gone;
  std::lock_guard lock(shared.mutex);
  gone = std::move(shared.loader);
}

}  // namespace kolvane::platform::windows
