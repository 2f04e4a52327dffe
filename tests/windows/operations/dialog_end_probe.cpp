// dialog_end_probe CASE ACTION: the page's thread ends one of an operation's dialogs some other
// way than through the dialog itself. CASE names the dialog (the table below); ACTION is
//   let-go  the page releases the object's only reference while the dialog is up (its timer,
//           or for the notice, which runs on a thread of its own, another thread), then the
//           dialog is ended as the cardholder would end it: the object stays until the
//           operation has returned, which ends with the dialog's cancel code, and the module may
//           unload afterwards
//   quit    a quit message on the page's thread while the dialog is up: the dialog ends as
//           cancelled (never as OK), the operation with that cancel code, and the quit message
//           is in the thread's queue again once the operation has returned, with its exit code
// The dialogs before the one named are answered (the PIN typed). The card program of reader 0
// is told "@card 0 insert" once the stand-in listens, unless the case wants no card. Prints
// "PASS dialog_end_probe" last.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "com/ivorn.h"
#include "com_ids.h"
#include "dialogs/dialog_template.h"

using kolvane::com::ClsidVorn;
using kolvane::com::IidIVorn;
using kolvane::com::IVorn;
namespace ids = kolvane::dialogs;

namespace {

constexpr long kReaderCancelled = static_cast<long>(0x80110006);
constexpr long kPinVerifyFailed = static_cast<long>(0x80110008);
constexpr long kConfirmCancelled = static_cast<long>(0x8011000B);
constexpr long kPinCancelled = static_cast<long>(0x8011000F);
constexpr WPARAM kExitCode = 7;
constexpr int kCardWaitMs = 30000;

enum class Operation { Login, LoginCheckCard, GenerateTac, GenerateTacCheckCard };

struct Case {
  const char* name;
  Operation operation;
  bool card;           // the card is put in before the operation
  const char* kind;    // the dialog acted on, as KindOf names it
  const char* digits;  // what the PIN dialog is given before then
  long cancelled;      // the operation's result
  bool ownThread;      // the dialog runs on a thread of its own
};

const Case kCases[] = {
    {"insert-prompt", Operation::Login, false, "prompt", "", kReaderCancelled, false},
    {"pin", Operation::Login, true, "pin", "", kPinCancelled, false},
    // The warning over the PIN dialog when too few digits were typed: the PIN dialog ends too.
    {"pin-warning", Operation::Login, true, "message", "12", kPinCancelled, false},
    {"confirm", Operation::GenerateTacCheckCard, true, "confirm", "123456", kConfirmCancelled,
     false},
    {"reinsert-prompt", Operation::LoginCheckCard, true, "prompt", "", kReaderCancelled, false},
    // The refused PIN's box: the operation ends with the refusal whichever way the box ends.
    {"message", Operation::Login, true, "message", "999999", kPinVerifyFailed, false},
    {"notice", Operation::GenerateTac, true, "prompt", "", kReaderCancelled, true},
};

int failures = 0;
const Case* current = nullptr;
bool letGo = false;
IVorn* vorn = nullptr;
bool acted = false;
HWND actedOn = nullptr;
HWND answered = nullptr;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

std::string ClassOf(HWND hwnd) {
  wchar_t cls[32];
  int n = GetClassNameW(hwnd, cls, 32);
  return std::string(cls, cls + (n > 0 ? n : 0));
}

// By the controls: the card prompt has only Cancel, a message box (MB_OK) only OK.
std::string KindOf(HWND dialog) {
  if (GetDlgItem(dialog, ids::kIdPinEdit)) return "pin";
  if (GetDlgItem(dialog, ids::kIdList))
    return GetDlgItem(dialog, ids::kIdPageArea) ? "confirm" : "reader";
  return GetDlgItem(dialog, ids::kIdOk) ? "message" : "prompt";
}

struct Search {
  DWORD thread;  // 0: any of this process's threads
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM p) {
  auto& search = *reinterpret_cast<Search*>(p);
  DWORD process = 0;
  DWORD thread = GetWindowThreadProcessId(hwnd, &process);
  const bool ours = search.thread ? thread == search.thread : process == GetCurrentProcessId();
  // The first is the topmost: a box over its dialog.
  if (ours && !search.found && IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770")
    search.found = hwnd;
  return TRUE;
}

HWND VisibleDialog(DWORD thread) {
  Search search{thread};
  EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// How the cardholder ends the dialog: Cancel, or OK in a message box.
void EndAsTheCardholder(HWND dialog) {
  PostMessageW(dialog, WM_COMMAND, KindOf(dialog) == "message" ? IDOK : IDCANCEL, 0);
}

void Act(HWND dialog) {
  acted = true;
  actedOn = dialog;
  if (letGo) {
    Check(vorn->Release() != 0, "the operation holds the object while its dialog is up");
    vorn = nullptr;
    EndAsTheCardholder(dialog);
  } else {
    PostQuitMessage(static_cast<int>(kExitCode));
  }
}

// The page's timer: answers the dialogs before the one named, and acts on that one. A dialog
// after it means the operation went on: it is cancelled, so that the probe ends.
void CALLBACK PageTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = VisibleDialog(GetCurrentThreadId());
  if (dialog == nullptr || dialog == actedOn) return;
  const std::string kind = KindOf(dialog);
  if (acted) {
    Check(false, "no " + kind + " dialog comes up after the " + current->kind + " dialog");
    actedOn = dialog;
    EndAsTheCardholder(dialog);
  } else if (kind == current->kind) {
    Act(dialog);
  } else if (kind == "pin" && dialog != answered) {
    answered = dialog;
    HWND edit = GetDlgItem(dialog, ids::kIdPinEdit);
    for (const char* d = current->digits; *d; ++d) SendMessageW(edit, WM_CHAR, *d, 1);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }
}

// The notice's thread: only another thread of the page can act while the page's thread polls.
void ActOnTheNotice(DWORD pageThread) {
  HWND notice = nullptr;
  for (int waited = 0; waited < kCardWaitMs && !notice; waited += 20) {
    Sleep(20);
    Search search{0};
    EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
    if (search.found && GetWindowThreadProcessId(search.found, nullptr) != pageThread)
      notice = search.found;
  }
  if (notice) Act(notice);
}

// The stand-in listens from the process's first context on; the card goes in then, and the
// operation starts once it is there.
void PutTheCardIn() {
  using Establish = LONG(WINAPI*)(DWORD, const void*, const void*, ULONG_PTR*);
  using Release = LONG(WINAPI*)(ULONG_PTR);
  using Connect = LONG(WINAPI*)(ULONG_PTR, const char*, DWORD, DWORD, ULONG_PTR*, DWORD*);
  using Disconnect = LONG(WINAPI*)(ULONG_PTR, DWORD);
  // The module Kolvane.DLL loads, from the system folder (this program's own holds another).
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  const std::wstring library = std::wstring(path, length) + L"\\winscard.dll";
  HMODULE winscard = LoadLibraryW(library.c_str());
  auto establish = reinterpret_cast<Establish>(
      reinterpret_cast<void*>(GetProcAddress(winscard, "SCardEstablishContext")));
  auto release = reinterpret_cast<Release>(
      reinterpret_cast<void*>(GetProcAddress(winscard, "SCardReleaseContext")));
  auto connect =
      reinterpret_cast<Connect>(reinterpret_cast<void*>(GetProcAddress(winscard, "SCardConnectA")));
  auto disconnect = reinterpret_cast<Disconnect>(
      reinterpret_cast<void*>(GetProcAddress(winscard, "SCardDisconnect")));
  ULONG_PTR context = 0;
  if (!establish || establish(2, nullptr, nullptr, &context) != 0) {
    Check(false, "a context of the stand-in");
    return;
  }
  if (current->card) {
    std::printf("@card 0 insert\n");
    std::fflush(stdout);
    bool in = false;
    for (int waited = 0; waited < kCardWaitMs && !in; waited += 50) {
      ULONG_PTR card = 0;
      DWORD protocol = 0;
      in = connect(context, "Virtual PCD 00 00", 2, 3, &card, &protocol) == 0;
      if (in)
        disconnect(card, 0);
      else
        Sleep(50);
    }
    Check(in, "the card is in");
  }
  release(context);
}

long RunOperation(IVorn* object, BSTR key, UINT_PTR timer) {
  BSTR p1 = SysAllocString(L"0001");
  BSTR p2 = SysAllocString(L"0002");
  BSTR genTac = SysAllocString(L"1:PCode;2:OutAcno;3:100000;");
  BSTR confirm = SysAllocString(L"Amount:TAC3:N;");
  BSTR bank = SysAllocString(L"822");
  long result = 0;
  HRESULT hr = E_FAIL;
  switch (current->operation) {
    case Operation::Login:
    case Operation::LoginCheckCard:
      hr = object->Login(key, current->operation == Operation::LoginCheckCard, &result);
      break;
    case Operation::GenerateTac:
    case Operation::GenerateTacCheckCard:
      hr = object->GenerateTAC(p1, p2, genTac, confirm, bank, key,
                               current->operation == Operation::GenerateTacCheckCard, &result);
      break;
  }
  for (BSTR text : {p1, p2, genTac, confirm, bank}) SysFreeString(text);
  Check(hr == S_OK, "the operation returns S_OK");
  KillTimer(nullptr, timer);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases)
    if (argc == 3 && std::strcmp(argv[1], c.name) == 0) current = &c;
  letGo = argc == 3 && std::strcmp(argv[2], "let-go") == 0;
  // The notice's thread is not the page's: a quit message there is none of the page's.
  if (!current || (!letGo && (std::strcmp(argv[2], "quit") != 0 || current->ownThread))) {
    std::printf("usage: dialog_end_probe CASE let-go|quit\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const char* key = std::getenv("KOLVANE_WRAPPED_KEY");
  std::wstring wide(key ? key : "", key ? key + std::strlen(key) : nullptr);
  BSTR wrapped = SysAllocString(wide.c_str());
  PutTheCardIn();
  if (CoCreateInstance(ClsidVorn(), nullptr, CLSCTX_INPROC_SERVER, IidIVorn(),
                       reinterpret_cast<void**>(&vorn)) != S_OK) {
    std::printf("FAIL: CoCreateInstance\n");
    return 1;
  }
  IVorn* object = vorn;
  std::thread noticeActor;
  UINT_PTR timer = 0;
  if (current->ownThread)
    noticeActor = std::thread(ActOnTheNotice, GetCurrentThreadId());
  else
    timer = SetTimer(nullptr, 0, 50, &PageTimer);
  const long result = RunOperation(object, wrapped, timer);
  if (noticeActor.joinable()) noticeActor.join();
  Check(acted, std::string("the ") + current->kind + " dialog came up");
  char what[96];
  std::snprintf(what, sizeof what, "the operation ends with 0x%08lX (got 0x%08lX)",
                static_cast<unsigned long>(current->cancelled), static_cast<unsigned long>(result));
  Check(result == current->cancelled, what);

  if (letGo) {
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"Kolvane.DLL"), "DllCanUnloadNow")));
    Check(vorn == nullptr && canUnload && canUnload() == S_OK,
          "the object went with the operation, and the module may unload");
  } else {
    MSG msg;
    const bool quit = PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    Check(quit && msg.wParam == kExitCode,
          "the quit message is in the queue again, with its exit code");
    object->Release();
  }
  SysFreeString(wrapped);
  CoUninitialize();
  if (failures == 0) std::printf("PASS dialog_end_probe\n");
  return failures == 0 ? 0 : 1;
}
