#pragma once
// The key that names the Chromium extension: Chromium's id of an extension is the first 16 bytes
// of the SHA-256 of its public key (DER SubjectPublicKeyInfo), written as 32 letters, a to p for
// the 16 values of each half-byte.
#include <cstdint>
#include <string>
#include <vector>

namespace kolvane::cli {

using PublicKeyDer = std::vector<uint8_t>;

// The 16 bytes (a CRX file's crx_id), and the id they are written as.
std::string ExtensionIdBytes(const PublicKeyDer& key);
std::string ChromiumExtensionId(const PublicKeyDer& key);

// The public key of a PEM file that holds an RSA key, public or private; empty, with `why`, when
// the file holds none.
PublicKeyDer PublicKeyOfPemFile(const std::string& path, std::string& why);

// The public key of a manifest's "key": the DER key in base64; empty when it is no such text.
PublicKeyDer PublicKeyOfManifestKey(const std::string& base64);

}  // namespace kolvane::cli
