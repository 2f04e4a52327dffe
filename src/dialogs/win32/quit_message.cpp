#include "dialogs/win32/quit_message.h"

namespace kolvane::dialogs::win32 {
namespace {

// Per thread, as the quit message is.
thread_local int t_operations = 0;
thread_local bool t_held = false;
thread_local WPARAM t_exitCode = 0;

}  // namespace

void HoldQuit(WPARAM exitCode) {
  if (t_operations == 0) {
    PostQuitMessage(static_cast<int>(exitCode));
    return;
  }
  t_held = true;
  t_exitCode = exitCode;
}

bool QuitHeld() { return t_held; }

void HoldReposted() {
  MSG msg;
  if (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) HoldQuit(msg.wParam);
}

QuitDeferral::QuitDeferral() { ++t_operations; }

QuitDeferral::~QuitDeferral() {
  if (--t_operations != 0 || !t_held) return;
  t_held = false;
  PostQuitMessage(static_cast<int>(t_exitCode));
}

}  // namespace kolvane::dialogs::win32
