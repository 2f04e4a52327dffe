#pragma once
#include <gtest/gtest.h>

#include <string>

// Skips the running test, saying why, when `why` (what a test needs and cannot have here) is not
// empty. ctest reads the skip from GoogleTest's output; scripts/test fails when any test skipped.
#define KOLVANE_SKIP_IF_UNAVAILABLE(why)                                      \
  if (const std::string kolvaneSkipReason = (why); kolvaneSkipReason.empty()) \
    ;                                                                         \
  else                                                                        \
    GTEST_SKIP() << kolvaneSkipReason
