#include <gtest/gtest.h>

#include "keys.h"
#include "security/session_crypto.h"
#include "security/session_key.h"

namespace kolvane::security {
namespace {

TEST(FreshProcess, EncryptionBeforeAnyCheckHasNoSessionKey) {
  const SessionKeyStore store;
  std::string out = "unchanged";
  const uint8_t data[] = {1, 2, 3};
  EXPECT_EQ(EncryptToHex(true, CRYPT_MODE_CBC, data, 3, out, test::Master(), store),
            RC_SESSION_KEY_LENGTH);
  EXPECT_EQ(EncryptToHex(false, CRYPT_MODE_ECB, data, 3, out, test::Master(), store),
            RC_SESSION_KEY_LENGTH);
  EXPECT_EQ(out, "unchanged");
}

}  // namespace
}  // namespace kolvane::security
