// The page's wrapped session key, unwrapped under a test master key, then used as the
// operations use it.
#include <cstdint>
#include <optional>
#include <string>

#include "base/hex.h"
#include "fuzz_support.h"
#include "platform/utf.h"
#include "security/session_crypto.h"
#include "security/session_key.h"

using namespace kolvane;

namespace {

// Decodes arbitrary input bytes to UTF-16, offers them as a wrapped session key and, if the key is
// accepted, encrypts a fixed sample with the same store. The master key is built once and reused
// across inputs, while the store is new for each.
std::optional<platform::MasterKeyBytes> Master() {
  platform::MasterKeyBytes key;
  base::HexToBytes("0123456789ABCDEFFEDCBA9876543210", key.data(), key.size());
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::optional<platform::MasterKeyBytes> master = Master();
  const std::u16string text =
      platform::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  security::SessionKeyStore store;
  const ResultCode rc = security::CheckSessionKey(text, fuzz::Cp950(), master, store);
  // Arbitrary text may be refused for its format or its length; a different code stops the run.
  KOLVANE_FUZZ_CHECK(rc == RC_OK || rc == RC_SESSION_KEY_FORMAT || rc == RC_SESSION_KEY_LENGTH);
  if (rc != RC_OK) return 0;
  const uint8_t sample[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                              11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  std::string out;
  KOLVANE_FUZZ_CHECK(security::EncryptToHex(true, security::CRYPT_MODE_CBC, sample, sizeof sample,
                                            out, master, store) == RC_OK);
  // Hex spends two characters on each padded byte.
  KOLVANE_FUZZ_CHECK(out.size() == 2 * security::PaddedLength(sizeof sample));
  return 0;
}
