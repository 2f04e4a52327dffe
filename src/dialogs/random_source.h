#pragma once
#include <memory>
#include <optional>

namespace kolvane::dialogs {

// Where the keypad layout comes from.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly drawn number from 0 to n - 1; nullopt when n is 0 or the source failed.
  virtual std::optional<unsigned> Below(unsigned n) = 0;
};

// The kernel's random source (getrandom), so that nobody can recompute a layout from the time
// it was dealt or from the state of a user-space generator.
std::unique_ptr<RandomSource> MakeSystemRandomSource();

}  // namespace kolvane::dialogs
