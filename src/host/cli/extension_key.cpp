/*
 * Turns an RSA key from a PEM file, or the key text of an extension manifest, into DER bytes, and
 * derives Chromium's extension id from such bytes. Both readers give an empty vector on failure,
 * which callers must test before they ask for an id: the digest of empty input is a valid digest
 * too.
 */
#include "host/cli/extension_key.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kolvane::cli {
namespace {

struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using UniqueKey = std::unique_ptr<EVP_PKEY, KeyFree>;

// Given a null pointer, i2d_PUBKEY allocates the buffer itself, so it is copied out and freed
// here.
PublicKeyDer DerOf(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  const int n = i2d_PUBKEY(key, &der);
  if (n <= 0) return {};
  PublicKeyDer out(der, der + n);
  OPENSSL_free(der);
  return out;
}

}  // namespace

std::string ExtensionIdBytes(const PublicKeyDer& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
  // The length is passed explicitly because the digest may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

std::string ChromiumExtensionId(const PublicKeyDer& key) {
  std::string id;
  // High half first: 0x3F becomes "dp", as 3 is d and 15 is p.
  for (unsigned char byte : ExtensionIdBytes(key)) {
    id += static_cast<char>('a' + (byte >> 4));
    id += static_cast<char>('a' + (byte & 0x0F));
  }
  return id;
}

PublicKeyDer PublicKeyOfPemFile(const std::string& path, std::string& why) {
  std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    why = path + ": " + std::strerror(errno);
    return {};
  }
  UniqueKey key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!key) {
    // The first attempt has read through the file, so it must start over before a public key is
    // looked for.
    std::rewind(file.get());
    key.reset(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
  }
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
    why = path + ": holds no RSA key in PEM form";
    return {};
  }
  return DerOf(key.get());
}

PublicKeyDer PublicKeyOfManifestKey(const std::string& base64) {
  if (base64.empty() || base64.size() % 4 != 0) return {};
  PublicKeyDer der(base64.size() / 4 * 3);
  const int n = EVP_DecodeBlock(der.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                static_cast<int>(base64.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts the padding's zero bytes too.
  size_t length = static_cast<size_t>(n);
  // "QUI=" decodes to 3 counted bytes; its one '=' takes that down to the 2 real ones.
  for (size_t i = base64.size(); i > 0 && base64[i - 1] == '='; --i) --length;
  der.resize(length);
  const unsigned char* p = der.data();
  UniqueKey key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
  // The key must fill the bytes exactly, since the id is a digest over all of them.
  if (!key || p != der.data() + der.size()) return {};
  return der;
}

}  // namespace kolvane::cli
