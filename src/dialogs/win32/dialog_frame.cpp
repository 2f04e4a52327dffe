#include "dialogs/win32/dialog_frame.h"

#include "dialogs/win32/background.h"
#include "dialogs/win32/quit_message.h"

namespace kolvane::dialogs::win32 {
namespace {

constexpr int kLabelId = 0xFFFF;

// Without an owner the dialog would open at the screen's corner; it opens in the middle of the
// work area, as a centred platform dialog does.
void Centre(HWND hwnd) {
  RECT area, r;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(hwnd, &r);
  // A dialog 400 wide in a work area from 0 to 1920 gets x = 0 + (1920 - 400) / 2 = 760.
  const int x = area.left + (area.right - area.left - (r.right - r.left)) / 2;
  const int y = area.top + (area.bottom - area.top - (r.bottom - r.top)) / 2;
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

INT_PTR DialogFrame::Run(const std::function<void(HWND)>& opened) {
  m_ended = false;
  m_result = IDCANCEL;
  m_opened = &opened;
  HWND hwnd = CreateDialogParamW(m_module, MAKEINTRESOURCEW(m_templateId), nullptr,
                                 &DialogFrame::Proc, reinterpret_cast<LPARAM>(this));
  m_opened = nullptr;
  if (!hwnd) return IDCANCEL;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  // The system's modal loop would end the dialog with its default result (OK) on a quit message.
  while (!m_ended) {
    MSG msg;
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) HoldQuit(msg.wParam);
    if (got == 0 || got == -1) break;
    if (!IsDialogMessageW(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  DestroyWindow(hwnd);
  m_hwnd = nullptr;
  return m_ended && m_result == IDOK ? IDOK : IDCANCEL;
}

void DialogFrame::End(INT_PTR result) {
  m_result = result;
  m_ended = true;
  // Wakes the loop, also when this runs inside a nested one (a message box over the dialog).
  PostMessageW(m_hwnd, WM_NULL, 0, 0);
}

void DialogFrame::AddLabel(const PromptLabel& label) {
  if (m_lblPrompt.Create(label.text, label.style, label.rect, m_hwnd, kLabelId)) {
    m_lblPrompt.SetColor(label.color);
  }
}

INT_PTR CALLBACK DialogFrame::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogFrame*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    self->m_hwnd = hwnd;
  }
  auto* self = reinterpret_cast<DialogFrame*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the default
  // handling.
  return self ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR DialogFrame::Result(LRESULT result) {
  // A dialog procedure's return value mostly says just whether it handled the message; the actual
  // answer travels in this slot.
  SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

int DialogFrame::FocusedOwnerDrawnButton() const {
  HWND focus = GetFocus();
  if (!focus || GetParent(focus) != m_hwnd) return 0;
  wchar_t cls[16];
  if (!GetClassNameW(focus, cls, 16) || lstrcmpiW(cls, L"Button") != 0) return 0;
  if ((GetWindowLongPtrW(focus, GWL_STYLE) & BS_TYPEMASK) != BS_OWNERDRAW) return 0;
  return GetDlgCtrlID(focus);
}

INT_PTR DialogFrame::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      m_brBackground = LoadBackgroundBrush(m_module);
      bool defaultFocus = OnInit();
      Centre(m_hwnd);
      SetWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      // In front of the browser too when a process of its own shows it (the host): the browser,
      // the foreground process, started that process and so lets it take the foreground. In
      // the page's own process (the DLL) the dialog is in front already. Where the system still
      // refuses (the cardholder went on in another program meanwhile), the topmost dialog asks
      // for attention on the taskbar until it is activated.
      if (!SetForegroundWindow(m_hwnd)) {
        FLASHWINFO flash{sizeof(flash), m_hwnd, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
        FlashWindowEx(&flash);
      }
      if (m_opened && *m_opened) (*m_opened)(m_hwnd);
      return defaultFocus ? TRUE : FALSE;
    }
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(wParam), m_brBackground.get());
      return Result(1);
    case WM_SHOWWINDOW:
      if (wParam) OnShown();
      return FALSE;
    case DM_GETDEFID:
      if (int id = FocusedOwnerDrawnButton()) return Result(MAKELONG(id, DC_HASDEFID));
      return FALSE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType != ODT_BUTTON) return FALSE;
      OnDrawItem(item);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (OnCommand(id, HIWORD(wParam))) return TRUE;
      if (id == IDOK) Ok();
      if (id == IDCANCEL) Cancel();
      return TRUE;
    }
    default:
      return OnMessage(message, wParam, lParam) ? TRUE : FALSE;
  }
}

}  // namespace kolvane::dialogs::win32
