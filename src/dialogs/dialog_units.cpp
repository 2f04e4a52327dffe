#include "dialogs/dialog_units.h"

namespace kolvane::dialogs {
namespace {

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  long long n = static_cast<long long>(a) * b;
  long long q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
  return static_cast<int>(q);
}

}  // namespace

BaseUnits BaseUnitsFromMetrics(int sampleWidth, int fontHeight) {
  return {(sampleWidth / 26 + 1) / 2, fontHeight};
}

PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, BaseUnits units) {
  return {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
          MulDiv(cy, units.y, 8)};
}

}  // namespace kolvane::dialogs
