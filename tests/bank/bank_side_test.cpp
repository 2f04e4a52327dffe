/*
 * Checks that bank::DecryptResult recovers what EncryptToHex produced, and that it reports bad
 * input without touching its output. SetUp wraps a known session key under the master key and
 * passes it through CheckSessionKey, so the store that encrypts and the bytes that decrypt hold
 * the same key. If an assertion there fails, the test body does not run.
 */
#include "bank/bank_side.h"

#include <gtest/gtest.h>

#include "security/keys.h"
#include "security/session_key.h"

namespace kolvane::security {
namespace {

using bank::DecryptResult;
using bank::WrapSessionKey;

class BankSide : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string wrapped;
    ASSERT_EQ(WrapSessionKey(*test::Master(), m_session, wrapped), RC_OK);
    // The 16 key bytes fill two blocks, so PKCS#5 adds a whole block of padding: 24 bytes, 48 hex
    // digits.
    ASSERT_EQ(wrapped.size(), 48u);
    ASSERT_EQ(CheckSessionKey(test::Wide(wrapped), *m_cp, test::Master(), m_store), RC_OK);
  }
  std::unique_ptr<platform::CodePage> m_cp = platform::MakeCodePage(950);
  SessionKeyStore m_store;
  SessionKeyBytes m_session = test::KeyFromHex<16>(test::kSessionHex);
};

TEST_F(BankSide, DecryptsWhatTheComponentEncrypted) {
  for (uint32_t mode : {CRYPT_MODE_CBC, CRYPT_MODE_ECB}) {
    // Padding turns these into 8, 8, 16 and 256 bytes; 255 is the longest input EncryptToHex
    // takes.
    for (uint32_t length : {0u, 5u, 8u, 255u}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " length " << length);
      auto data = test::Sample(length);
      std::string hex;
      // DecryptResult has no IV flag, so the master key IV is chosen here exactly when the mode is
      // CBC.
      ASSERT_EQ(EncryptToHex(mode == CRYPT_MODE_CBC, mode, data.data(), length, hex, test::Master(),
                             m_store),
                RC_OK);
      auto cipher = test::Bytes(hex);
      std::vector<uint8_t> plain;
      ASSERT_EQ(DecryptResult(m_session, mode, test::Master(), cipher.data(),
                              static_cast<uint32_t>(cipher.size()), plain),
                RC_OK);
      EXPECT_EQ(plain, data);
    }
  }
}

TEST_F(BankSide, UndecryptableInputIsReportedAndLeavesOutput) {
  auto data = test::Sample(8);
  std::string hex;
  ASSERT_EQ(EncryptToHex(true, CRYPT_MODE_CBC, data.data(), 8, hex, test::Master(), m_store),
            RC_OK);
  // Eight bytes encrypt to 16 with padding, so the lengths 15 and 16 below stay inside this
  // buffer.
  auto cipher = test::Bytes(hex);
  SessionKeyBytes wrongKey = test::KeyFromHex<16>(test::kOtherSessionHex);
  struct Case {
    const char* name;
    const SessionKeyBytes& key;
    uint32_t mode;
    bool withMasterKey;
    uint32_t length;
    ResultCode code;
  } cases[] = {
      {.name = "not whole blocks",
       .key = m_session,
       .mode = CRYPT_MODE_CBC,
       .withMasterKey = true,
       .length = 15,
       .code = NTE_BAD_DATA},
      {.name = "empty",
       .key = m_session,
       .mode = CRYPT_MODE_ECB,
       .withMasterKey = true,
       .length = 0,
       .code = NTE_BAD_DATA},
      {.name = "CBC without master key",
       .key = m_session,
       .mode = CRYPT_MODE_CBC,
       .withMasterKey = false,
       .length = 16,
       .code = NTE_NO_KEY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker byte, so that clearing or writing the output on failure would show.
    std::vector<uint8_t> plain = {0xEE};
    std::optional<platform::MasterKeyBytes> master;
    if (c.withMasterKey) master = test::Master();
    EXPECT_EQ(DecryptResult(c.key, c.mode, master, cipher.data(), c.length, plain), c.code);
    EXPECT_EQ(plain, std::vector<uint8_t>{0xEE});
  }
  // A wrong key almost never yields valid padding; when it does, the text differs.
  std::vector<uint8_t> plain;
  ResultCode rc = DecryptResult(wrongKey, CRYPT_MODE_CBC, test::Master(), cipher.data(),
                                static_cast<uint32_t>(cipher.size()), plain);
  // Both outcomes are allowed because chance can produce valid padding, for example a last byte of
  // 01.
  if (rc == RC_OK) {
    EXPECT_NE(plain, data);
  } else {
    EXPECT_EQ(rc, NTE_BAD_DATA);
  }
}

}  // namespace
}  // namespace kolvane::security
