// One store read on one thread while another checks keys into it: a check must never be seen half
// written.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "keys.h"
#include "security/session_key.h"

namespace kolvane::security {
namespace {

TEST(SessionKeyStoreThreads, EncryptionSeesOneWholeKeyOrTheOther) {
  auto cp = platform::MakeCodePage(950);
  const std::u16string keys[] = {test::Wide(test::Wrap(test::Bytes(test::kSessionHex))),
                                 test::Wide(test::Wrap(test::Bytes(test::kOtherSessionHex)))};
  const uint8_t data[] = {9, 8, 7, 6, 5, 4, 3, 2};
  SessionKeyStore store;  // one store on two threads
  std::set<std::string> expected;
  for (const auto& key : keys) {
    ASSERT_EQ(CheckSessionKey(key, *cp, test::Master(), store), RC_OK);
    std::string out;
    ASSERT_EQ(EncryptToHex(false, CRYPT_MODE_ECB, data, 8, out, test::Master(), store), RC_OK);
    expected.insert(out);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> checkFailures{0};
  std::thread checker([&] {
    for (int i = 0; i < 2000; ++i)
      if (CheckSessionKey(keys[i % 2], *cp, test::Master(), store) != RC_OK) ++checkFailures;
    stop = true;
  });
  int unexpected = 0;
  while (!stop) {
    std::string out;
    if (EncryptToHex(false, CRYPT_MODE_ECB, data, 8, out, test::Master(), store) != RC_OK ||
        !expected.count(out))
      ++unexpected;
  }
  checker.join();
  EXPECT_EQ(checkFailures, 0);
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace kolvane::security
