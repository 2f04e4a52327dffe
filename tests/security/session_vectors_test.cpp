// The shared session key vectors against the OpenSSL form; the Windows suite runs the same
// table against CryptoAPI.
#include <gtest/gtest.h>

#include "session_vectors.h"

namespace kolvane::security {
namespace {

TEST(SessionVectors, OpenSslFormGivesTheSharedTable) {
  auto faults = test::RunSessionVectors(KOLVANE_SESSION_VECTORS);
  for (const auto& fault : faults) ADD_FAILURE() << fault;
  EXPECT_TRUE(faults.empty());
}

}  // namespace
}  // namespace kolvane::security
