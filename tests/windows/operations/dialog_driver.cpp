// dialog_driver STEP...: the cardholder in front of Kolvane.DLL's Win32 dialogs, which another
// process (cscript, playing the page) shows. Each step waits for the next dialog, says what it
// shows, answers it through its window messages and waits until it has gone:
//   pin=DIGITS      types the digits into the PIN edit, as the keyboard does, then OK
//   pin-cancel      Cancel in the PIN dialog
//   confirm         OK in the account dialog (the account it selects)
//   prompt          the re-insert prompt or the card notice: the card is taken out and put back
//                   ("@card 0 remove", "@card 0 insert" for the test's card driver) until the
//                   dialog has gone
//   prompt-cancel   Cancel in the re-insert prompt or the card notice
//   prompt-enter    Enter in the re-insert prompt or the card notice
//   swap            no dialog: the card is taken out and put back once
//   message         OK in a message box
//   hold            whichever dialog comes is left up, as by a cardholder who walked away: the
//                   file KOLVANE_DIALOG_SHOWN is made once it is up, and the step waits until
//                   the program that shows it has ended it
// Lines: "DIALOG KIND LABEL" with the prompt label's text, "ACCOUNT TEXT" for each account
// listed, "TEXT TEXT" and "CAPTION TEXT" for a message box, "FRONT KIND TOPMOST FOREGROUND"
// (each "yes" or "no") for whether the dialog is topmost and the foreground window;
// "PASS dialog_driver" last.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "check_support.h"
#include "dialogs/dialog_template.h"
#include "dialogs/win32/wide_text.h"

using namespace kolvane::dialogs;
using namespace kolvane::dialogs::check;

namespace {

constexpr int kLabelId = 0xFFFF;
constexpr int kSwapMs = 1500;
constexpr int kOutMs = 300;
constexpr int kDialogWaitMs = 60000;

BOOL CALLBACK Visit(HWND hwnd, LPARAM found) {
  if (IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770") *reinterpret_cast<HWND*>(found) = hwnd;
  return TRUE;
}

// The next dialog, of whichever process: each step waits until its own has gone. The page may
// take a while to reach it (Wine starting, the card connecting).
HWND NextDialog() {
  HWND found = nullptr;
  for (int waited = 0; !found; waited += 50) {
    if (waited > kDialogWaitMs) Fail("waited in vain for the next dialog");
    Sleep(50);
    EnumWindows(&Visit, reinterpret_cast<LPARAM>(&found));
  }
  return found;
}

std::string LabelOf(HWND dialog) {
  HWND label = Control(dialog, kLabelId, true);
  return label ? Text(label) : std::string();
}

// By the controls: the card prompt has only Cancel, a message box (MB_OK) only OK.
std::string KindOf(HWND dialog) {
  if (GetDlgItem(dialog, kIdPinEdit)) return "pin";
  if (GetDlgItem(dialog, kIdList)) return GetDlgItem(dialog, kIdPageArea) ? "confirm" : "reader";
  return GetDlgItem(dialog, kIdOk) ? "message" : "prompt";
}

void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void WaitGone(HWND dialog, const std::string& kind) {
  WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kind + " to close");
}

void SwapCard() {
  Say("@card 0 remove");
  Sleep(kOutMs);
  Say("@card 0 insert");
}

void Answer(const std::string& step) {
  const std::string action = step.substr(0, step.find('='));
  if (action == "swap") {
    SwapCard();
    return;
  }
  HWND dialog = NextDialog();
  const std::string kind = KindOf(dialog);
  Say("DIALOG %s %s", kind.c_str(), LabelOf(dialog).c_str());
  // The dialog takes the foreground as it opens; it may not have finished opening yet.
  const bool topmost = (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  for (int waited = 0; GetForegroundWindow() != dialog && waited < 2000; waited += 50) Sleep(50);
  Say("FRONT %s %s %s", kind.c_str(), topmost ? "yes" : "no",
      GetForegroundWindow() == dialog ? "yes" : "no");
  const std::string wanted = action.substr(0, action.find('-'));
  if (kind != wanted && action != "hold") Fail("step " + step + " met the " + kind + " dialog");
  if (action == "hold") {
    const char* shown = std::getenv("KOLVANE_DIALOG_SHOWN");
    if (!shown || !std::ofstream(shown)) Fail("cannot make the file of KOLVANE_DIALOG_SHOWN");
  } else if (action == "pin") {
    HWND edit = GetDlgItem(dialog, kIdPinEdit);
    for (char digit : step.substr(step.find('=') + 1)) SendMessageW(edit, WM_CHAR, digit, 1);
    Press(dialog, kIdOk);
  } else if (action == "pin-cancel" || action == "prompt-cancel") {
    Press(dialog, kIdCancel);
  } else if (action == "prompt-enter") {
    // Through the dialog's own keyboard handling: the focus rests on no button.
    WaitUntil([&] { return Focus(GetWindowThreadProcessId(dialog, nullptr)) != nullptr; },
              "the prompt to take the focus");
    PressKey(GetWindowThreadProcessId(dialog, nullptr), VK_RETURN);
  } else if (action == "confirm") {
    HWND list = GetDlgItem(dialog, kIdList);
    LRESULT n = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      wchar_t text[256];
      LRESULT length = SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      Say("ACCOUNT %s", win32::Utf8(std::wstring_view(text, static_cast<size_t>(length))).c_str());
    }
    Press(dialog, kIdOk);
  } else if (action == "prompt") {
    // The watcher must see the card absent and then back; the prompt closes by itself.
    while (IsWindow(dialog) && IsWindowVisible(dialog)) {
      SwapCard();
      for (int waited = 0; waited < kSwapMs && IsWindow(dialog); waited += 50) Sleep(50);
    }
  } else if (action == "message") {
    Say("CAPTION %s", Text(dialog).c_str());
    Say("TEXT %s", LabelOf(dialog).c_str());
    Press(dialog, IDOK);
  } else {
    Fail("unknown step " + step);
  }
  WaitGone(dialog, kind);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) Answer(argv[i]);
  Say("PASS dialog_driver");
  return 0;
}
