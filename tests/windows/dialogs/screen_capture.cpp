/*
 * Copies a window's area from the screen into memory, where its pixels can be read, counted by
 * colour or saved as a bitmap file. The constructor does all the drawing and copying; the other
 * methods only read the rows it stored. Those rows keep the bitmap's own layout, 24-bit, padded
 * and bottom row first, which Pixel undoes and SaveBmp writes as it is.
 */
#include "screen_capture.h"

#include <fstream>

namespace kolvane::dialogs::check {
namespace {

// Rows are padded to a multiple of 4 bytes: width 5 needs 15, so 16.
DWORD Stride(int width) { return static_cast<DWORD>((width * 3 + 3) & ~3); }

}  // namespace

ScreenCapture::ScreenCapture(HWND window, Area area) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);  // for the X server to show what was drawn; what is checked does not race it
  RECT r;
  POINT origin{0, 0};
  if (area == Area::Client) {
    GetClientRect(window, &r);
    // The client rectangle starts at 0,0, so its place on the screen has to be asked for
    // separately.
    ClientToScreen(window, &origin);
  } else {
    GetWindowRect(window, &r);
    origin = {r.left, r.top};
  }
  m_width = r.right - r.left;
  m_height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), m_width, m_height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, m_width, m_height, screen, origin.x, origin.y, SRCCOPY);
  // GDI may batch calls; the copy must be finished before the bits are read directly.
  GdiFlush();
  const auto* p = static_cast<const uint8_t*>(bits);
  m_rows.assign(p, p + Stride(m_width) * static_cast<DWORD>(m_height));
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

uint32_t ScreenCapture::Pixel(int x, int y) const {
  // No 24-bit colour equals this value, so Count finds no match outside the image.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0xFFFFFFFF;
  const uint8_t* p = &m_rows[Stride(m_width) * static_cast<DWORD>(m_height - 1 - y) + x * 3];
  // Bytes are stored blue, green, red; the result is 0xRRGGBB, not the order of a COLORREF.
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

int ScreenCapture::Count(const RECT& rect, uint32_t rgb) const {
  int n = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) n += Pixel(x, y) == rgb;
  }
  return n;
}

bool ScreenCapture::SaveBmp(const std::string& path) const {
  BITMAPINFOHEADER header{sizeof header, m_width, m_height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof header};
  file.bfSize = file.bfOffBits + static_cast<DWORD>(m_rows.size());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(m_rows.data()),
            static_cast<std::streamsize>(m_rows.size()));
  return out.good();
}

}  // namespace kolvane::dialogs::check
