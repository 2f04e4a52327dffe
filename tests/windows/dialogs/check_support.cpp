/*
 * Finds windows of another thread, waits for states to come about and posts keys to whatever has
 * the focus there. WaitForDialog polls through WaitUntil, and each round lists the thread's
 * windows afresh; a wait that runs out ends the program through Fail.
 */
#include "check_support.h"

#include "dialogs/win32/wide_text.h"

namespace kolvane::dialogs::check {
namespace {

using win32::Utf8;

constexpr int kWaitMs = 10000;
constexpr int kPollMs = 20;

struct Find {
  DWORD thread;
  std::string caption;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM p) {
  auto& f = *reinterpret_cast<Find*>(p);
  if (IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770" &&
      (f.caption.empty() || Text(hwnd) == f.caption)) {
    // The listing goes on after a match, so with several matches the last one visited wins.
    f.found = hwnd;
  }
  return TRUE;
}

}  // namespace

std::string Text(HWND hwnd) {
  wchar_t text[512];
  int n = GetWindowTextW(hwnd, text, 512);
  return Utf8(std::wstring_view(text, static_cast<size_t>(n)));
}

std::string ClassOf(HWND hwnd) {
  wchar_t cls[64];
  int n = GetClassNameW(hwnd, cls, 64);
  return Utf8(std::wstring_view(cls, static_cast<size_t>(n)));
}

void WaitUntil(const std::function<bool()>& ready, const std::string& what) {
  // Counts the time slept, not the time the condition itself takes, and tests the condition before
  // the limit.
  for (int waited = 0; !ready(); waited += kPollMs) {
    if (waited > kWaitMs) Fail("waited in vain: " + what);
    Sleep(kPollMs);
  }
}

HWND WaitForDialog(DWORD thread, const std::string& caption) {
  Find find{thread, caption};
  WaitUntil(
      [&] {
        find.found = nullptr;
        EnumThreadWindows(find.thread, &Visit, reinterpret_cast<LPARAM>(&find));
        return find.found != nullptr;
      },
      "a dialog" + (caption.empty() ? std::string() : " captioned " + caption));
  return find.found;
}

HWND Focus(DWORD thread) {
  // GetFocus answers for the calling thread, so the dialog thread's focus is read through its GUI
  // state.
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(thread, &info);
  return info.hwndFocus;
}

void PressKey(DWORD thread, WPARAM key) {
  HWND target = Focus(thread);
  PostMessageW(target, WM_KEYDOWN, key, 1);
  // The release carries the flags a real one has: bit 30 for a key that was down and bit 31 for
  // going up, with a repeat count of 1.
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

HWND Control(HWND dialog, int id, bool visible) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == (id & 0xFFFF) && (IsWindowVisible(child) != FALSE) == visible) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace kolvane::dialogs::check
