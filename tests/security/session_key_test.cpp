#include "security/session_key.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "keys.h"
#include "security/session_crypto.h"
#include "security/session_key_store.h"

namespace kolvane::security {
namespace {

using test::Wide;

// What a check is expected to do to the first key: leave it in place, put the other key there, or
// leave a store with which encryption fails.
enum class Store { Kept, Replaced, Unusable };

struct CheckCase {
  const char* name;
  // An absent text and an empty one differ: nullopt is a format error that keeps the stored key,
  // while u"" is a length error that makes the store unusable.
  std::optional<std::u16string> text;
  bool withMasterKey;
  ResultCode code;
  Store store;
};

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the step through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class SessionKeyCheck : public ::testing::Test {
 protected:
  void StoreFirstKey() {
    ASSERT_EQ(CheckSessionKey(Wide(test::Wrap(test::Bytes(test::kSessionHex))), *m_cp,
                              test::Master(), m_store),
              RC_OK);
  }
  // ECB of a fixed block under whatever key the store holds, or the failure code.
  std::string Probe() {
    std::string out;
    const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ResultCode rc = EncryptToHex(false, CRYPT_MODE_ECB, data, 8, out, test::Master(), m_store);
    return rc == RC_OK ? out : "code " + std::to_string(rc);
  }
  std::unique_ptr<platform::CodePage> m_cp = platform::MakeCodePage(950);
  SessionKeyStore m_store;
};

TEST_F(SessionKeyCheck, ResultsAndStoreFollowTheText) {
  const std::string other = test::Wrap(test::Bytes(test::kOtherSessionHex));
  // One 16-byte ciphertext whose plaintext ends in a zero byte: its padding cannot check out.
  std::vector<uint8_t> zeroEnd(16, 0x41);
  zeroEnd[15] = 0;
  const std::string badPadding = test::Wrap(zeroEnd).substr(0, 32);
  std::string withSpace = other, withG = other;
  withSpace[10] = ' ';
  withG[47] = 'G';
  const CheckCase cases[] = {
      {.name = "48 digits",
       .text = Wide(other),
       .withMasterKey = true,
       .code = RC_OK,
       .store = Store::Replaced},
      {.name = "48 digits in lower case",
       .text = Wide(Lower(other)),
       .withMasterKey = true,
       .code = RC_OK,
       .store = Store::Replaced},
      {.name = "47 digits",
       .text = Wide(other.substr(0, 47)),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_FORMAT,
       .store = Store::Kept},
      {.name = "absent",
       .text = std::nullopt,
       .withMasterKey = true,
       .code = RC_SESSION_KEY_FORMAT,
       .store = Store::Kept},
      {.name = "a space",
       .text = Wide(withSpace),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_FORMAT,
       .store = Store::Kept},
      {.name = "0x prefix",
       .text = Wide("0x" + other.substr(2)),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_FORMAT,
       .store = Store::Kept},
      {.name = "a G",
       .text = Wide(withG),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_FORMAT,
       .store = Store::Kept},
      {.name = "a Chinese character",
       .text = u"仙" + Wide(other.substr(1)),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_FORMAT,
       .store = Store::Kept},
      {.name = "522 digits",
       .text = Wide(std::string(522, '0')),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_FORMAT,
       .store = Store::Kept},
      {.name = "32 digits, 8-byte plaintext",
       .text = Wide(test::Wrap(test::Sample(8))),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_LENGTH,
       .store = Store::Unusable},
      {.name = "32 digits, bad padding",
       .text = Wide(badPadding),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_LENGTH,
       .store = Store::Unusable},
      {.name = "512 digits, 255-byte plaintext",
       .text = Wide(test::Wrap(test::Sample(255))),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_LENGTH,
       .store = Store::Unusable},
      {.name = "520 digits, not whole blocks",
       .text = Wide(other + std::string(472, '0')),
       .withMasterKey = true,
       .code = RC_SESSION_KEY_LENGTH,
       .store = Store::Unusable},
      {.name = "empty",
       .text = u"",
       .withMasterKey = true,
       .code = RC_SESSION_KEY_LENGTH,
       .store = Store::Unusable},
      {.name = "no master key",
       .text = Wide(other),
       .withMasterKey = false,
       .code = NTE_NO_KEY,
       .store = Store::Kept},
  };
  StoreFirstKey();
  const std::string firstProbe = Probe();
  ASSERT_EQ(CheckSessionKey(Wide(other), *m_cp, test::Master(), m_store), RC_OK);
  const std::string otherProbe = Probe();
  ASSERT_NE(firstProbe, otherProbe);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFirstKey();
    std::optional<platform::MasterKeyBytes> master;
    if (c.withMasterKey) master = test::Master();
    EXPECT_EQ(CheckSessionKey(c.text, *m_cp, master, m_store), c.code);
    switch (c.store) {
      case Store::Kept:
        EXPECT_EQ(Probe(), firstProbe);
        break;
      case Store::Replaced:
        EXPECT_EQ(Probe(), otherProbe);
        break;
      case Store::Unusable:
        EXPECT_EQ(Probe(), "code " + std::to_string(RC_SESSION_KEY_LENGTH));
        EXPECT_NE(m_store.Length(), kKeySize);
        break;
    }
  }
}

// The probes of a padding-oracle attack: every value of the byte that steers the last block's
// padding. Whatever the padding turns out to be, the page learns nothing but "not a key".
TEST_F(SessionKeyCheck, UnwrapFailuresCannotBeToldApart) {
  const std::string wrapped = test::Wrap(test::Bytes(test::kOtherSessionHex));
  const std::vector<uint8_t> cipher = test::Bytes(wrapped);
  ASSERT_EQ(cipher.size(), 24u);
  std::set<ResultCode> codes;
  int accepted = 0;
  for (int value = 0; value < 256; ++value) {
    std::vector<uint8_t> probe = cipher;
    probe[15] = static_cast<uint8_t>(value);  // last byte of the block before the last
    for (size_t keep : {size_t{24}, size_t{16}}) {
      SCOPED_TRACE(testing::Message() << "value " << value << ", " << keep << " bytes");
      StoreFirstKey();
      std::vector<uint8_t> sent(probe.begin(), probe.begin() + static_cast<long>(keep));
      ResultCode rc =
          CheckSessionKey(Wide(base::BytesToHex(sent.data(), static_cast<uint32_t>(sent.size()))),
                          *m_cp, test::Master(), m_store);
      if (rc == RC_OK) {
        ++accepted;
        continue;
      }
      codes.insert(rc);
      EXPECT_EQ(Probe(), "code " + std::to_string(RC_SESSION_KEY_LENGTH));
    }
  }
  EXPECT_EQ(codes, std::set<ResultCode>{RC_SESSION_KEY_LENGTH});
  EXPECT_EQ(accepted, 1);  // only the untouched key
}

TEST_F(SessionKeyCheck, EncryptionIsFixedAndChainingShowsOnlyInCbc) {
  StoreFirstKey();
  auto data = test::Sample(12);
  std::string cbc1, cbc2, ecb, zeroIvCbc;
  ASSERT_EQ(EncryptToHex(true, CRYPT_MODE_CBC, data.data(), 12, cbc1, test::Master(), m_store),
            RC_OK);
  ASSERT_EQ(EncryptToHex(true, CRYPT_MODE_CBC, data.data(), 12, cbc2, test::Master(), m_store),
            RC_OK);
  ASSERT_EQ(EncryptToHex(false, CRYPT_MODE_ECB, data.data(), 12, ecb, test::Master(), m_store),
            RC_OK);
  ASSERT_EQ(
      EncryptToHex(false, CRYPT_MODE_CBC, data.data(), 12, zeroIvCbc, test::Master(), m_store),
      RC_OK);
  EXPECT_EQ(cbc1, cbc2);
  EXPECT_EQ(cbc1.size(), ecb.size());
  EXPECT_NE(cbc1.substr(0, 16), ecb.substr(0, 16));
  // With a zero IV the first block of CBC is the ECB block.
  EXPECT_EQ(zeroIvCbc.substr(0, 16), ecb.substr(0, 16));
}

TEST_F(SessionKeyCheck, EncryptionRejectsBadArgumentsAndLeavesOutput) {
  StoreFirstKey();
  auto data = test::Sample(256);
  struct Case {
    const char* name;
    bool useMasterIv;
    uint32_t mode;
    const uint8_t* data;
    uint32_t length;
    bool withMasterKey;
    ResultCode code;
  } cases[] = {
      {.name = "256 bytes",
       .useMasterIv = false,
       .mode = CRYPT_MODE_ECB,
       .data = data.data(),
       .length = 256,
       .withMasterKey = true,
       .code = 87},
      {.name = "unknown mode",
       .useMasterIv = false,
       .mode = 3,
       .data = data.data(),
       .length = 8,
       .withMasterKey = true,
       .code = 87},
      {.name = "missing data",
       .useMasterIv = false,
       .mode = CRYPT_MODE_ECB,
       .data = nullptr,
       .length = 8,
       .withMasterKey = true,
       .code = 87},
      {.name = "master IV without a master key",
       .useMasterIv = true,
       .mode = CRYPT_MODE_CBC,
       .data = data.data(),
       .length = 8,
       .withMasterKey = false,
       .code = NTE_NO_KEY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "unchanged";
    std::optional<platform::MasterKeyBytes> master;
    if (c.withMasterKey) master = test::Master();
    EXPECT_EQ(EncryptToHex(c.useMasterIv, c.mode, c.data, c.length, out, master, m_store), c.code);
    EXPECT_EQ(out, "unchanged");
  }
}

}  // namespace
}  // namespace kolvane::security
