#include "dialogs/win32/message_box.h"

#include "dialogs/win32/quit_message.h"
#include "dialogs/win32/wide_text.h"

namespace kolvane::dialogs::win32 {
namespace {

// Catches the box's window as it is activated, for the one box this thread shows now.
class TopmostHook {
 public:
  TopmostHook()
      : m_hook(SetWindowsHookExW(WH_CBT, &TopmostHook::Proc, nullptr, GetCurrentThreadId())) {}
  ~TopmostHook() {
    if (m_hook) UnhookWindowsHookEx(m_hook);
  }
  TopmostHook(const TopmostHook&) = delete;
  TopmostHook& operator=(const TopmostHook&) = delete;

 private:
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      // SWP_NOACTIVATE keeps this call from starting another activation while one is already being
      // handled.
      SetWindowPos(reinterpret_cast<HWND>(wParam), HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  HHOOK m_hook;
};

}  // namespace

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style) {
  TopmostHook topmost;
  const int result = MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(),
                                 style | MB_TOPMOST | MB_SETFOREGROUND);
  // The box's loop ends on a quit message and posts it again: it is the thread's, as a dialog's.
  HoldReposted();
  return result;
}

}  // namespace kolvane::dialogs::win32
