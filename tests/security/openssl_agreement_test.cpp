// Checks the cipher against the openssl command line tool, an independent form of the scheme.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/hex.h"
#include "keys.h"
#include "security/session_crypto.h"
#include "security/session_key.h"
#include "security/session_key_store.h"

namespace kolvane::security {
namespace {

// Hex of `openssl enc -<cipher> -K key [-iv iv] -nosalt` over `plaintext`.
std::string OpenSslEncrypt(const std::string& cipher, const std::string& keyHex,
                           const std::string& ivHex, const std::vector<uint8_t>& plaintext) {
  // mkstemp replaces the X characters in place, so it needs a writable buffer, and path then holds
  // the real file name.
  std::string path = (std::filesystem::temp_directory_path() / "kolvane-plain-XXXXXX").string();
  int fd = mkstemp(path.data());
  if (fd < 0) return "mkstemp failed";
  close(fd);
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before openssl reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(plaintext.data()),
             static_cast<std::streamsize>(plaintext.size()));
  std::string command = "openssl enc -" + cipher + " -K " + keyHex +
                        (ivHex.empty() ? "" : " -iv " + ivHex) + " -nosalt -in " + path;
  std::string cipherText;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // An int keeps the byte 0xFF distinct from EOF; in a char the two could be confused and the
    // ciphertext cut short.
    int c;
    while ((c = std::fgetc(pipe)) != EOF) cipherText += static_cast<char>(c);
    // The words go through BytesToHex below like ciphertext. Their 14 bytes make 28 digits, which
    // is no whole number of 16-digit blocks, so a failed run cannot match a real result.
    if (pclose(pipe) != 0) cipherText = "openssl failed";
  }
  std::filesystem::remove(path);
  return base::BytesToHex(reinterpret_cast<const uint8_t*>(cipherText.data()), cipherText.size());
}

class OpenSslAgreement : public ::testing::Test {
 protected:
  // The session key wrapped by openssl itself, as a bank would do it.
  void SetUp() override {
    std::string wrapped = OpenSslEncrypt("des-ede-cbc", test::kMasterHex, "0000000000000000",
                                         test::Bytes(test::kSessionHex));
    ASSERT_EQ(wrapped.size(), 48u);
    ASSERT_EQ(CheckSessionKey(std::u16string(wrapped.begin(), wrapped.end()), *m_cp, test::Master(),
                              m_store),
              RC_OK);
  }
  std::unique_ptr<platform::CodePage> m_cp = platform::MakeCodePage(950);
  SessionKeyStore m_store;
};

TEST_F(OpenSslAgreement, CbcWithMasterIvAndEcbMatchForEveryLengthClass) {
  const std::string masterIv = std::string(test::kMasterHex).substr(0, 16);
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 255u}) {
    SCOPED_TRACE(length);
    auto data = test::Sample(length);
    std::string cbc, ecb;
    ASSERT_EQ(EncryptToHex(true, CRYPT_MODE_CBC, data.data(), static_cast<uint32_t>(length), cbc,
                           test::Master(), m_store),
              RC_OK);
    ASSERT_EQ(EncryptToHex(false, CRYPT_MODE_ECB, data.data(), static_cast<uint32_t>(length), ecb,
                           test::Master(), m_store),
              RC_OK);
    EXPECT_EQ(cbc, OpenSslEncrypt("des-ede-cbc", test::kSessionHex, masterIv, data));
    EXPECT_EQ(ecb, OpenSslEncrypt("des-ede-ecb", test::kSessionHex, "", data));
    EXPECT_EQ(cbc.size(), 2 * PaddedLength(static_cast<uint32_t>(length)));
  }
}

TEST_F(OpenSslAgreement, CbcWithZeroIvMatches) {
  auto data = test::Sample(9);
  std::string cbc;
  ASSERT_EQ(EncryptToHex(false, CRYPT_MODE_CBC, data.data(), 9, cbc, test::Master(), m_store),
            RC_OK);
  EXPECT_EQ(cbc, OpenSslEncrypt("des-ede-cbc", test::kSessionHex, "0000000000000000", data));
}

}  // namespace
}  // namespace kolvane::security
