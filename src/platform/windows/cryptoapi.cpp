/*
 * Runs SHA-1 over files and two-key triple DES over buffers through CryptoAPI. Sha1OfFile stands
 * alone and reports failure in its result, while TripleDesContext raises. The context's
 * constructor makes a key container and an exchange key; ImportRawKey must then load a key before
 * the IV, the mode or any encryption is of use. IV and mode belong to the imported key handle, so
 * a new import starts without them. Release undoes it all, in the destructor as in a constructor
 * that fails halfway.
 */
#include "platform/windows/cryptoapi.h"

#include <cstring>

#include "base/result_code.h"
#include "base/wipe.h"
#include "platform/windows/win32.h"
// After <windows.h>: the lean form leaves these out.
#include <rpc.h>
#include <wincrypt.h>

namespace kolvane::platform::windows {
namespace {

constexpr char kProvider[] = "Microsoft Enhanced Cryptographic Provider v1.0";
constexpr DWORD kBlockRead = 8192;
// 512 bits in the upper 16 bits of the flags, no other flag.
constexpr DWORD kExchangeKeyFlags = 0x02000000;
// 12 bytes of header and algorithm ids, then the 64 bytes that a 512-bit RSA key produces.
constexpr DWORD kSimpleBlobSize = 76;
constexpr DWORD kWrappedKeySize = 64;

[[noreturn]] void RaiseLastError() { Raise(::GetLastError()); }

HCRYPTPROV Prov(uintptr_t h) { return static_cast<HCRYPTPROV>(h); }
HCRYPTKEY Key(uintptr_t h) { return static_cast<HCRYPTKEY>(h); }

}  // namespace

FileSha1 Sha1OfFile(const std::string& path) {
  FileSha1 r;
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Must run straight after the failing call, before another call can change the last error.
  auto fail = [&] { r.error = ::GetLastError(); };
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, 0) &&
      !CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET)) {
    fail();
  } else if (!CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash)) {
    fail();
  } else if ((file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) ==
             INVALID_HANDLE_VALUE) {
    fail();
  } else {
    static_assert(kBlockRead == 8192);
    unsigned char block[kBlockRead];
    bool good = true;
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, block, kBlockRead, &got, nullptr)) {
        fail();
        good = false;
        break;
      }
      // A successful read of zero bytes is the end of the file; an empty file thus gets the digest
      // of no data.
      if (got == 0) break;
      if (!CryptHashData(hash, block, got, 0)) {
        fail();
        good = false;
        break;
      }
    }
    DWORD size = sizeof r.digest;
    if (good) {
      if (CryptGetHashParam(hash, HP_HASHVAL, r.digest, &size, 0) && size == sizeof r.digest)
        r.ok = true;
      else
        fail();
    }
  }
  // The cleanup calls may change the last error, so the caller gets back the value from before
  // them.
  DWORD keep = ::GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (hash) CryptDestroyHash(hash);
  if (provider) CryptReleaseContext(provider, 0);
  ::SetLastError(keep);
  return r;
}

TripleDesContext::TripleDesContext() {
  UUID uuid;
  RPC_STATUS status = UuidCreate(&uuid);
  if (status != RPC_S_OK) Raise(static_cast<ResultCode>(status));
  RPC_CSTR text = nullptr;
  status = UuidToStringA(&uuid, &text);
  if (status != RPC_S_OK) Raise(static_cast<ResultCode>(status));
  // Copied because the RPC runtime owns the text, which is freed on the next line.
  m_container = reinterpret_cast<const char*>(text);
  RpcStringFreeA(&text);
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, m_container.c_str(), kProvider, PROV_RSA_FULL,
                            CRYPT_NEWKEYSET))
    RaiseLastError();
  // Stored before the key is generated, so that Release finds the provider and deletes the
  // container if that fails.
  m_provider = provider;
  HCRYPTKEY exchange = 0;
  if (!CryptGenKey(provider, AT_KEYEXCHANGE, kExchangeKeyFlags, &exchange)) {
    DWORD code = ::GetLastError();
    // The destructor does not run for an object whose constructor throws, so the cleanup is called
    // here.
    Release();
    Raise(code);
  }
  m_exchangeKey = exchange;
}

TripleDesContext::~TripleDesContext() { Release(); }

// Keys go before the provider they belong to, and the container is deleted last, by name. The
// handles are zeroed, so a second call does nothing.
void TripleDesContext::Release() {
  DWORD keep = ::GetLastError();
  if (m_importedKey) CryptDestroyKey(Key(m_importedKey));
  if (m_exchangeKey) CryptDestroyKey(Key(m_exchangeKey));
  if (m_provider) {
    CryptReleaseContext(Prov(m_provider), 0);
    HCRYPTPROV gone = 0;
    CryptAcquireContextA(&gone, m_container.c_str(), kProvider, PROV_RSA_FULL, CRYPT_DELETEKEYSET);
  }
  m_importedKey = m_exchangeKey = m_provider = 0;
  ::SetLastError(keep);
}

void TripleDesContext::ImportRawKey(const uint8_t* key16) {
  BYTE blob[kSimpleBlobSize] = {};
  // Wipes the raw key from the stack on every way out, including a raised error.
  struct WipeBlob {
    BYTE* b;
    ~WipeBlob() { base::Wipe(b, kSimpleBlobSize); }
  } wipe{blob};
  blob[0] = SIMPLEBLOB;
  blob[1] = 0x02;
  const uint32_t keyAlg = CALG_3DES_112, wrapAlg = CALG_RSA_KEYX;
  // The ids are stored low byte first: CALG_3DES_112, 0x6609, becomes 09 66 00 00.
  for (int i = 0; i < 4; ++i) {
    blob[4 + i] = static_cast<BYTE>(keyAlg >> (8 * i));
    blob[8 + i] = static_cast<BYTE>(wrapAlg >> (8 * i));
  }
  std::memcpy(blob + 12, key16, 16);
  // The old key goes first, so a failure below leaves no key imported rather than the previous
  // one.
  if (m_importedKey) {
    CryptDestroyKey(Key(m_importedKey));
    m_importedKey = 0;
  }
  DWORD length = 16;
  // Wraps the key where it lies: 16 bytes go in at offset 12 and 64 come out, filling the blob to
  // its end.
  if (!CryptEncrypt(Key(m_exchangeKey), 0, TRUE, 0, blob + 12, &length, kWrappedKeySize))
    RaiseLastError();
  HCRYPTKEY imported = 0;
  if (!CryptImportKey(Prov(m_provider), blob, kSimpleBlobSize, Key(m_exchangeKey), CRYPT_EXPORTABLE,
                      &imported))
    RaiseLastError();
  m_importedKey = imported;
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

}  // namespace kolvane::platform::windows
