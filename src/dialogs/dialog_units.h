#pragma once
#include <string_view>

namespace kolvane::dialogs {

struct PixelRect {
  int left, top, width, height;
  bool operator==(const PixelRect&) const = default;
};

// Dialog base units of a font, as Windows derives them from its metrics.
struct BaseUnits {
  int x, y;
};

// The letters whose average width gives the horizontal base unit.
inline constexpr std::string_view kBaseUnitSample =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// `sampleWidth`: pixel width of kBaseUnitSample; `fontHeight`: the font's pixel height.
BaseUnits BaseUnitsFromMetrics(int sampleWidth, int fontHeight);

// Dialog units to pixels, rounded as MapDialogRect rounds.
PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, BaseUnits units);

}  // namespace kolvane::dialogs
