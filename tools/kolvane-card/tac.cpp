/*
 * Shortens OpenSSL's HMAC-SHA256 of the command data to a fixed-size code.
 */
#include "tac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace kolvane::tools {

Bytes ComputeTac(const Bytes& cardKey, const Bytes& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (HMAC(EVP_sha256(), cardKey.data(), static_cast<int>(cardKey.size()), data.data(), data.size(),
           mac, &macLength) == nullptr) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  // SHA-256 fills 32 bytes of mac, so eight are there to copy.
  return Bytes(mac, mac + 8);
}

}  // namespace kolvane::tools
