#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <thread>

#include "check_report.h"

// What the Win32 dialog checks share: their report lines, and the ways a driver thread finds a
// dialog and acts on it as a user would.
namespace kolvane::dialogs::check {

using wine_check::Expect;
using wine_check::Fail;
using wine_check::Say;

std::string Text(HWND hwnd);
std::string ClassOf(HWND hwnd);
// Polls `ready` until it holds; fails after ten seconds.
void WaitUntil(const std::function<bool()>& ready, const std::string& what);
// A visible dialog-class window of `thread`, with `caption` when one is given.
HWND WaitForDialog(DWORD thread, const std::string& caption = {});
HWND Focus(DWORD thread);
// A key as the keyboard gives it, through the dialog's message loop.
void PressKey(DWORD thread, WPARAM key);
// The child `id` (16 bits, as templates hold it) that is shown or hidden as `visible` says: the
// hidden placeholder and the prompt label have the same id.
HWND Control(HWND dialog, int id, bool visible);

// Runs `drive` on a thread of its own while `ask` shows the dialog on this one.
template <class Ask>
auto WithDriver(const std::function<void(DWORD)>& drive, Ask ask) {
  const DWORD thread = GetCurrentThreadId();
  std::thread driver([&] { drive(thread); });
  auto result = ask();
  driver.join();
  return result;
}

}  // namespace kolvane::dialogs::check
