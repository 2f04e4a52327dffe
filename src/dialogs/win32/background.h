#pragma once
#include "dialogs/win32/gdi_handles.h"

namespace kolvane::dialogs::win32 {

inline constexpr int kBackgroundBitmapId = 201;

// A pattern brush of bitmap 201 from `module`'s resources; empty when it has none.
Brush LoadBackgroundBrush(HINSTANCE module);
// Tiles `dc`'s clip box with `brush`, from the client area's top-left corner.
void EraseBackground(HDC dc, HBRUSH brush);

}  // namespace kolvane::dialogs::win32
