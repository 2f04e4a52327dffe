#pragma once
#include <windows.h>

#include <string>

#include "dialogs/dialog_units.h"

namespace kolvane::dialogs::win32 {

// A static control that draws only its text, in its own colour, over whatever its parent
// painted beneath it.
class ColorLabel {
 public:
  ColorLabel() = default;
  ~ColorLabel();
  ColorLabel(const ColorLabel&) = delete;
  ColorLabel& operator=(const ColorLabel&) = delete;

  // `rect` is left, top, width and height in the parent's client pixels. Takes the parent's
  // font; the colour is black until SetColor.
  bool Create(const std::string& text, DWORD style, PixelRect rect, HWND parent, int id);
  void SetColor(COLORREF color) { m_crText = color; }
  HWND Window() const { return m_hwnd; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR self);
  void Paint();

  HWND m_hwnd = nullptr;
  COLORREF m_crText = 0;
};

}  // namespace kolvane::dialogs::win32
