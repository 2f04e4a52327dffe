#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kolvane::dialogs::check {

// What the screen shows of a window, repainted first: its client area, or all of it with its
// frame.
class ScreenCapture {
 public:
  enum class Area { Client, Window };
  explicit ScreenCapture(HWND window, Area area = Area::Client);
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // 0x00RRGGBB at pixel (x, y) of the area.
  uint32_t Pixel(int x, int y) const;
  // How many pixels of `rect` (pixels of the area) are exactly `rgb`.
  int Count(const RECT& rect, uint32_t rgb) const;
  // As a 24-bit BMP file.
  bool SaveBmp(const std::string& path) const;

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<uint8_t> m_rows;  // bottom-up, 24 bits, rows padded to 4 bytes
};

}  // namespace kolvane::dialogs::check
