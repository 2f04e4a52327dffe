#pragma once
#include <memory>

namespace kolvane::dialogs {

// Where the keypad layout comes from.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly drawn number from 0 to n - 1 (n > 0).
  virtual unsigned Below(unsigned n) = 0;
};

// The system's random source, so that nobody can recompute a layout from the time it was dealt.
std::unique_ptr<RandomSource> MakeSystemRandomSource();

}  // namespace kolvane::dialogs
