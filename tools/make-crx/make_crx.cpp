// Packs the extension for Chromium: a CRX (version 3) file around the extension's zip, signed
// with the extension's RSA key (SHA-256, PKCS #1 v1.5). Prints the extension's id.
//
//   kolvane_make_crx --key KEY.pem --zip EXTENSION.zip --out EXTENSION.crx
//
// The file is "Cr24", the version (3) and the header's length (both 32-bit little-endian), the
// header, then the zip. The header is a CrxFileHeader protocol buffer: a sha256_with_rsa proof
// (field 2: the public key, field 1, and the signature, field 2) and signed_header_data (field
// 10000), itself a SignedData message holding the crx_id (field 1: the first 16 bytes of the
// SHA-256 of the public key). The signature covers "CRX3 SignedData", a zero byte, the length
// of signed_header_data (32-bit little-endian), signed_header_data and the zip.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "host/cli/extension_key.h"

namespace {

using Bytes = std::string;

void Varint(Bytes& out, uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// A length-delimited field (wire type 2).
void Field(Bytes& out, uint32_t number, const Bytes& value) {
  Varint(out, (uint64_t{number} << 3) | 2);
  Varint(out, value.size());
  out += value;
}

Bytes LittleEndian32(uint32_t value) {
  Bytes out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

bool ReadFile(const std::string& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The private key of `path`; the key itself is never copied out of OpenSSL's keeping.
std::unique_ptr<EVP_PKEY, KeyFree> PrivateKey(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  return key;
}

bool Sign(EVP_PKEY* key, const Bytes& data, Bytes& signature) {
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  size_t length = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &length,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    return false;
  signature.resize(length);
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
    return false;
  signature.resize(length);
  return true;
}

int Fail(const std::string& why) {
  std::cerr << "kolvane_make_crx: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keyPath, zipPath, outPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--key")
      keyPath = argv[i + 1];
    else if (option == "--zip")
      zipPath = argv[i + 1];
    else if (option == "--out")
      outPath = argv[i + 1];
  }
  if (argc != 7 || keyPath.empty() || zipPath.empty() || outPath.empty()) {
    std::cerr << "usage: kolvane_make_crx --key KEY.pem --zip EXTENSION.zip --out EXTENSION.crx\n";
    return 2;
  }
  std::string why;
  const kolvane::cli::PublicKeyDer der = kolvane::cli::PublicKeyOfPemFile(keyPath, why);
  auto key = der.empty() ? nullptr : PrivateKey(keyPath);
  if (!key) return Fail(der.empty() ? why : keyPath + ": holds no private key");
  Bytes zip;
  if (!ReadFile(zipPath, zip)) return Fail("cannot read " + zipPath);

  const Bytes publicKey(der.begin(), der.end());
  Bytes signedData;
  Field(signedData, 1, kolvane::cli::ExtensionIdBytes(der));

  const Bytes signedPart = Bytes("CRX3 SignedData", 15) + '\0' +
                           LittleEndian32(static_cast<uint32_t>(signedData.size())) + signedData +
                           zip;
  Bytes signature;
  if (!Sign(key.get(), signedPart, signature)) return Fail("signing failed");

  Bytes proof;
  Field(proof, 1, publicKey);
  Field(proof, 2, signature);
  Bytes header;
  Field(header, 2, proof);
  Field(header, 10000, signedData);

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << "Cr24" << LittleEndian32(3) << LittleEndian32(static_cast<uint32_t>(header.size()))
      << header << zip;
  out.close();
  if (!out) return Fail("cannot write " + outPath);
  std::cout << kolvane::cli::ChromiumExtensionId(der) << "\n";
  return 0;
}
