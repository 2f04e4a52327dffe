#include "base/hex.h"
#include "card/library_digest.h"
#include "platform/last_error.h"
#include "platform/windows/cryptoapi.h"

namespace kolvane::card {

// On Windows the system's own SHA-1 (CryptoAPI) over the file as the system opens it.
LibraryDigest DigestLibraryFile(const std::string& path) {
  platform::windows::FileSha1 sha1 = platform::windows::Sha1OfFile(path);
  LibraryDigest r;
  if (!sha1.ok) {
    r.error = sha1.error;
    platform::SetLastError(sha1.error);
    return r;
  }
  r.ok = true;
  r.hex = base::BytesToHex(sha1.digest, sizeof sha1.digest);
  return r;
}

}  // namespace kolvane::card
