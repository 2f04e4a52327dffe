#include "dialogs/win32/win32_dialog_runner.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "dialogs/dialog_template.h"
#include "dialogs/win32/account_confirm_view.h"
#include "dialogs/win32/card_prompt_view.h"
#include "dialogs/win32/choice_view.h"
#include "dialogs/win32/message_box.h"
#include "dialogs/win32/pin_entry_view.h"
#include "dialogs/win32/quit_message.h"

namespace kolvane::dialogs::win32 {
namespace {

UINT IconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::Error:
      return MB_ICONERROR;
    case MessageIcon::None:
      return 0;
  }
  return 0;
}

// Every dialog and message box that `thread` shows is a window of the dialog class.
BOOL CALLBACK CancelDialog(HWND hwnd, LPARAM) {
  // A longer class name is cut to 15 characters, so it still cannot equal the six of the dialog
  // class.
  wchar_t cls[16];
  if (GetClassNameW(hwnd, cls, 16) && lstrcmpW(cls, L"#32770") == 0) {
    PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
  }
  return TRUE;
}

class Win32DialogRunner : public DialogRunner {
 public:
  // A null source is replaced by the system's. PIN views get it by reference, so the runner owns
  // it for its whole life.
  Win32DialogRunner(HINSTANCE resources, std::unique_ptr<RandomSource> random)
      : m_resources(resources), m_random(random ? std::move(random) : MakeSystemRandomSource()) {}

  std::optional<size_t> ChooseReader(const std::vector<std::string>& readers) override {
    std::unique_lock ask = Ask();
    if (Refused()) return std::nullopt;
    ChoiceView view(m_resources, ReaderSelectTemplate().id, ChoiceList::Sorted(readers),
                    &ReaderPromptLabel);
    return Run(view) == IDOK ? view.Chosen() : std::nullopt;
  }

  bool EnterPin(const std::string& prompt, PinBlock& block) override {
    std::unique_lock ask = Ask();
    if (Refused()) return false;
    PinEntryView view(m_resources, prompt, *m_random);
    if (!view.Dealt()) {
      std::fputs(PinEntryDialog::kDealFailedNote, stderr);
      return false;
    }
    if (Run(view) != IDOK) return false;
    view.GetPinBlock(block);
    return true;
  }

  std::optional<size_t> ConfirmTransaction(const ConfirmRequest& request) override {
    std::unique_lock ask = Ask();
    if (Refused()) return std::nullopt;
    AccountConfirmView view(m_resources, request);
    return Run(view) == IDOK ? view.Chosen() : std::nullopt;
  }

  DialogEnd RunCardPrompt(const CardPromptRequest& request, PromptControl& control) override {
    std::unique_lock ask = Ask();
    if (Refused()) return DialogEnd::Cancel;
    CardPromptView view(m_resources, request);
    INT_PTR result = Run(view, [&control](HWND hwnd) {
      control.Attach([hwnd] { PostMessageW(hwnd, CardPromptView::kCardBackMessage, 0, 0); });
    });
    control.Detach();
    return result == IDOK ? DialogEnd::Ok : DialogEnd::Cancel;
  }

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    std::unique_lock ask = Ask();
    if (Refused()) return;
    m_thread = GetCurrentThreadId();
    ShowMessageBox(nullptr, text, caption, MB_OK | IconStyle(icon));
    m_thread = 0;
  }

  void CancelAll() override {
    // The flag is set before the thread id is read. A dialog that opens later finds the flag in
    // Run's callback, and one already open is found among the thread's windows. Nothing resets the
    // flag, so later requests return at once.
    m_cancelled = true;
    if (DWORD thread = m_thread) EnumThreadWindows(thread, &CancelDialog, 0);
  }

 private:
  std::unique_lock<std::mutex> Ask() { return std::unique_lock(m_askMutex); }
  // Cancelled, or a quit message ended an earlier dialog of the running operation.
  bool Refused() const { return m_cancelled || QuitHeld(); }

  // Under the ask lock. A cancel that came before the window existed ends it once it does.
  INT_PTR Run(DialogFrame& view, const std::function<void(HWND)>& opened = {}) {
    m_thread = GetCurrentThreadId();
    INT_PTR result = view.Run([&](HWND hwnd) {
      if (opened) opened(hwnd);
      if (m_cancelled) PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    m_thread = 0;
    return result;
  }

  HINSTANCE m_resources;
  std::unique_ptr<RandomSource> m_random;
  std::mutex m_askMutex;
  std::atomic<bool> m_cancelled{false};
  // The thread whose dialog is up; 0 when none is.
  std::atomic<DWORD> m_thread{0};
};

}  // namespace

std::unique_ptr<DialogRunner> MakeWin32DialogRunner(HINSTANCE resources,
                                                    std::unique_ptr<RandomSource> random) {
  if (!resources) {
    HMODULE self = nullptr;
    // Looks up the module that contains this function, which in a DLL is the DLL and not the
    // executable. The reference count stays unchanged, so there is nothing to release.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&MakeWin32DialogRunner), &self);
    resources = self;
  }
  return std::make_unique<Win32DialogRunner>(resources, std::move(random));
}

}  // namespace kolvane::dialogs::win32
