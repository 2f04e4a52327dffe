#if defined(_WIN32)
// rand_s: the system's generator (RtlGenRandom), without <windows.h>; declared only when this
// comes before the C library's first header.
#define _CRT_RAND_S
#endif
#include "dialogs/random_source.h"

#if defined(_WIN32)
#include <stdlib.h>
#else
#include <sys/random.h>
#endif

#include <cerrno>
#include <cstdint>

namespace kolvane::dialogs {
namespace {

// Bounds that a working kernel source never reaches: a uniform draw below n rejects less than
// half of its words, and getrandom of 4 bytes is interrupted only by signals.
constexpr int kMaxWords = 64;
constexpr int kMaxInterruptions = 16;

bool ReadWord(uint32_t& word) {
#if defined(_WIN32)
  unsigned int value = 0;
  if (rand_s(&value) != 0) return false;
  word = value;
  return true;
#else
  for (int tries = 0; tries < kMaxInterruptions; ++tries) {
    ssize_t got = getrandom(&word, sizeof word, 0);
    if (got == static_cast<ssize_t>(sizeof word)) return true;
    if (got < 0 && errno != EINTR) return false;
  }
  return false;
#endif
}

class SystemRandomSource : public RandomSource {
 public:
  std::optional<unsigned> Below(unsigned n) override {
    if (n == 0) return std::nullopt;
    // Words at or above the last whole multiple of n would favour the small results.
    const uint64_t range = uint64_t{1} << 32;
    const uint64_t limit = range - range % n;
    for (int i = 0; i < kMaxWords; ++i) {
      uint32_t word = 0;
      if (!ReadWord(word)) return std::nullopt;
      if (word < limit) return static_cast<unsigned>(word % n);
    }
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<RandomSource> MakeSystemRandomSource() {
  return std::make_unique<SystemRandomSource>();
}

}  // namespace kolvane::dialogs
