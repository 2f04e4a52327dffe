/*
 * Subclasses a standard static control so that it paints only its text. Create makes the window
 * and hands `this` to Proc, which takes over painting and erasing and leaves other messages to the
 * control. Text, font and style are read from the window at each paint; only the colour is kept
 * here.
 */
#include "dialogs/win32/color_label.h"

#include <commctrl.h>

#include "dialogs/color_label.h"
#include "dialogs/win32/gdi_handles.h"
#include "dialogs/win32/wide_text.h"

namespace kolvane::dialogs::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0xC01;

}  // namespace

ColorLabel::~ColorLabel() {
  // Proc holds a pointer to this object, so it must not stay on a window that outlives it.
  if (m_hwnd) RemoveWindowSubclass(m_hwnd, &ColorLabel::Proc, kSubclassId);
}

bool ColorLabel::Create(const std::string& text, DWORD style, PixelRect rect, HWND parent, int id) {
  m_hwnd = CreateWindowExW(0, L"Static", Wide(text).c_str(), style, rect.left, rect.top, rect.width,
                           rect.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                           nullptr);
  if (!m_hwnd) return false;
  SetWindowSubclass(m_hwnd, &ColorLabel::Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  if (parent) SendMessageW(m_hwnd, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), TRUE);
  m_crText = 0;
  return true;
}

LRESULT CALLBACK ColorLabel::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR self) {
  switch (message) {
    case WM_PAINT:
      reinterpret_cast<ColorLabel*>(self)->Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claiming the background is erased leaves the parent's picture in place.
      return 1;  // no background of its own
    default:
      return DefSubclassProc(hwnd, message, wParam, lParam);
  }
}

void ColorLabel::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hwnd, &paint);
  RECT client;
  GetClientRect(m_hwnd, &client);
  // One extra character for the terminator, dropped again by the resize: "PIN" needs 4, then
  // shrinks to 3.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(m_hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(m_hwnd, text.data(), static_cast<int>(text.size()))));
  {
    Selected font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(m_hwnd, WM_GETFONT, 0, 0)));
    const auto style = static_cast<uint32_t>(GetWindowLongPtrW(m_hwnd, GWL_STYLE));
    // Otherwise the text would be drawn on a filled box.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_crText);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, ColorLabelFormat(style));
  }
  EndPaint(m_hwnd, &paint);
}

}  // namespace kolvane::dialogs::win32
