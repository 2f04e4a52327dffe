#include "dialogs/random_source.h"

#include <random>

namespace kolvane::dialogs {
namespace {

class SystemRandomSource : public RandomSource {
 public:
  unsigned Below(unsigned n) override {
    std::uniform_int_distribution<unsigned> draw(0, n - 1);
    return draw(m_device);
  }

 private:
  std::random_device m_device;  // the system source (getrandom) on every libstdc++ target here
};

}  // namespace

std::unique_ptr<RandomSource> MakeSystemRandomSource() {
  return std::make_unique<SystemRandomSource>();
}

}  // namespace kolvane::dialogs
