#pragma once
#include <windows.h>

namespace kolvane::dialogs::win32 {

// A quit message (WM_QUIT) that a dialog's modal loop took off its thread's queue. It ends that
// dialog as cancelled, never as OK. While an operation runs on the thread (a QuitDeferral is
// alive there), every later dialog of the operation ends as cancelled at once, and the quit is
// posted again when the outermost deferral ends, once the operation has returned; with no
// operation running it is posted again at once.
void HoldQuit(WPARAM exitCode);
// Whether this thread holds a quit for its running operation.
bool QuitHeld();
// Takes a quit message that a system modal loop (a message box) posted again when it ended.
void HoldReposted();

class QuitDeferral {
 public:
  QuitDeferral();
  ~QuitDeferral();
  QuitDeferral(const QuitDeferral&) = delete;
  QuitDeferral& operator=(const QuitDeferral&) = delete;
};

}  // namespace kolvane::dialogs::win32
