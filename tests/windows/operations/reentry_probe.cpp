// reentry_probe: the page's thread while an operation's dialog is up. The dialog's modal loop
// dispatches the thread's messages, so a page's timer runs meanwhile; a card operation it starts
// on the same object is refused at once, the object's properties stay readable, another
// object's operation runs, and the running operation goes on to its own end. The reader of
// KOLVANE_TEST_READERS stays empty, so Login waits in its prompt "請插入晶片金融卡" until the
// timer cancels it. Prints "PASS reentry_probe" last.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

  other->Release();
  vorn->Release();
  SysFreeString(wrapped);
  CoUninitialize();
  if (failures == 0) std::printf("PASS reentry_probe\n");
  return failures == 0 ? 0 : 1;
}
