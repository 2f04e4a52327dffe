#pragma once
#include <windows.h>

#include <string>

namespace kolvane::dialogs::win32 {

// A modal message box of this thread, made topmost as it opens (the MB_TOPMOST style alone
// is not honoured everywhere). Returns the button that ended it.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style);

}  // namespace kolvane::dialogs::win32
