#pragma once
// What every fuzz target shares: the code page the component parses page texts in, and a
// check that stops the run with a message when an invariant of the code under test breaks.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/code_page.h"

namespace kolvane::fuzz {

inline const platform::CodePage& Cp950() {
  static const std::unique_ptr<platform::CodePage> cp = platform::MakeCodePage(950);
  return *cp;
}

#define KOLVANE_FUZZ_CHECK(condition)                                                        \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

}  // namespace kolvane::fuzz
