// page_thread_probe: the page's thread around the operations' dialogs and threads, as a
// browser's would be. While Login's prompt is up, the prompt's modal loop dispatches the thread's
// messages, so a page's timer runs meanwhile: a card operation it starts on the same object is
// refused at once, the object's properties stay readable, another object's operation runs, and
// the running operation goes on to its own end. GenerateTAC's card notice runs on a thread of its
// own while the page's thread polls the reader, and a Cancel there ends the call. Afterwards the
// module may unload: no thread it started (watcher, notice) is left. The reader of
// KOLVANE_TEST_READERS stays empty, so each operation waits for the card until it is cancelled.
// Prints "PASS page_thread_probe" last.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "com/ivorn.h"
#include "com_ids.h"

using kolvane::com::ClsidVorn;
using kolvane::com::IidIVorn;
using kolvane::com::IVorn;

namespace {

constexpr long kReaderCancelled = static_cast<long>(0x80110006);
constexpr long kPCodeLength = static_cast<long>(0x80110001);
constexpr long kSessionKeyFormat = static_cast<long>(0x8011000D);
constexpr long kUntouched = 12345;

int failures = 0;
IVorn* vorn = nullptr;
IVorn* other = nullptr;
BSTR wrapped = nullptr;
bool timerRan = false;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
  std::fflush(stdout);
  if (!ok) ++failures;
}

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM found) {
  wchar_t cls[16];
  if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, cls, 16) && lstrcmpW(cls, L"#32770") == 0)
    *reinterpret_cast<HWND*>(found) = hwnd;
  return TRUE;
}

void CALLBACK WhileTheDialogIsUp(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND prompt = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&prompt));
  if (prompt == nullptr) return;
  KillTimer(nullptr, timer);
  timerRan = true;

  long result = kUntouched;
  Check(vorn->Login(wrapped, VARIANT_FALSE, &result) == RPC_E_CALL_REJECTED,
        "a Login on the same object is refused while its Login runs");
  Check(result == kUntouched, "and writes no result");
  BSTR pcode = SysAllocString(L"01");
  BSTR empty = SysAllocString(L"");
  Check(vorn->Transact(pcode, pcode, empty, empty, empty, empty, VARIANT_FALSE, &result) ==
            RPC_E_CALL_REJECTED,
        "so is a Transact");
  long errCode = 0;
  Check(vorn->get_ErrCode(&errCode) == S_OK && errCode == 0,
        "its properties stay readable: ErrCode is the key check's 0");
  Check(other->GenerateTAC(pcode, pcode, empty, empty, empty, wrapped, VARIANT_TRUE, &result) ==
                S_OK &&
            result == kPCodeLength,
        "another object's operation runs");
  SysFreeString(pcode);
  SysFreeString(empty);
  PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
}

struct ProcessDialog {
  HWND found = nullptr;
};

BOOL CALLBACK FindProcessDialog(HWND hwnd, LPARAM p) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t cls[16];
  if (process == GetCurrentProcessId() && IsWindowVisible(hwnd) && GetClassNameW(hwnd, cls, 16) &&
      lstrcmpW(cls, L"#32770") == 0)
    reinterpret_cast<ProcessDialog*>(p)->found = hwnd;
  return TRUE;
}

// Cancels the first dialog of this process that shows up; the thread that runs it.
DWORD CancelNextDialog() {
  ProcessDialog dialog;
  for (int waited = 0; waited < 20000 && !dialog.found; waited += 20) {
    Sleep(20);
    EnumWindows(&FindProcessDialog, reinterpret_cast<LPARAM>(&dialog));
  }
  if (!dialog.found) return 0;
  DWORD thread = GetWindowThreadProcessId(dialog.found, nullptr);
  PostMessageW(dialog.found, WM_COMMAND, IDCANCEL, 0);
  return thread;
}

IVorn* NewObject() {
  IVorn* object = nullptr;
  HRESULT hr = CoCreateInstance(ClsidVorn(), nullptr, CLSCTX_INPROC_SERVER, IidIVorn(),
                                reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    std::printf("FAIL: CoCreateInstance 0x%08lX\n", static_cast<unsigned long>(hr));
    std::exit(1);
  }
  return object;
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const char* key = std::getenv("KOLVANE_WRAPPED_KEY");
  std::wstring wide(key ? key : "", key ? key + std::strlen(key) : nullptr);
  wrapped = SysAllocString(wide.c_str());
  vorn = NewObject();
  other = NewObject();

  SetTimer(nullptr, 0, 100, &WhileTheDialogIsUp);
  long result = 0;
  Check(vorn->Login(wrapped, VARIANT_FALSE, &result) == S_OK && result == kReaderCancelled,
        "the Login ends as its cancelled prompt says");
  Check(timerRan, "the timer ran while the prompt was up");

  BSTR odd = SysAllocString(L"ABC");
  Check(vorn->Login(odd, VARIANT_FALSE, &result) == S_OK && result == kSessionKeyFormat,
        "afterwards the object takes operations again");
  SysFreeString(odd);

  DWORD noticeThread = 0;
  std::thread canceller([&] { noticeThread = CancelNextDialog(); });
  BSTR p1 = SysAllocString(L"0001");
  BSTR p2 = SysAllocString(L"0002");
  BSTR genTac = SysAllocString(L"1:PCode;2:OutAcno;3:100000;");
  BSTR confirm = SysAllocString(L"Amount:TAC3:N;");
  BSTR bank = SysAllocString(L"822");
  Check(vorn->GenerateTAC(p1, p2, genTac, confirm, bank, wrapped, VARIANT_TRUE, &result) == S_OK &&
            result == kReaderCancelled,
        "GenerateTAC ends when its card notice is cancelled");
  canceller.join();
  Check(noticeThread != 0 && noticeThread != GetCurrentThreadId(),
        "the notice ran on a thread of its own");
  for (BSTR text : {p1, p2, genTac, confirm, bank}) SysFreeString(text);

  other->Release();
  vorn->Release();
  auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      GetProcAddress(GetModuleHandleW(L"Kolvane.DLL"), "DllCanUnloadNow"));
  Check(canUnload && canUnload() == S_OK,
        "with the objects gone the module may unload: the watcher and the notice have ended");
  SysFreeString(wrapped);
  CoUninitialize();
  if (failures == 0) std::printf("PASS page_thread_probe\n");
  return failures == 0 ? 0 : 1;
}
