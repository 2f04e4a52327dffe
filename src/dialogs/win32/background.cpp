/*
 * Makes a pattern brush from the bitmap resource and fills the area to be erased with it.
 */
#include "dialogs/win32/background.h"

namespace kolvane::dialogs::win32 {

Brush LoadBackgroundBrush(HINSTANCE module) {
  Bitmap bitmap(static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(kBackgroundBitmapId),
                                                IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!bitmap) return nullptr;
  // The brush keeps a copy of its own.
  return Brush(CreatePatternBrush(bitmap.get()));
}

void EraseBackground(HDC dc, HBRUSH brush) {
  Selected selected(dc, brush);
  RECT clip;
  GetClipBox(dc, &clip);
  // PATCOPY paints with the brush selected above; limiting it to the clip box spares the rest.
  PatBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, PATCOPY);
}

}  // namespace kolvane::dialogs::win32
