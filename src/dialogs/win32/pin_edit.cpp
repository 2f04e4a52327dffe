/*
 * Subclasses an edit control so that the PIN model decides on keystrokes before the control
 * changes. After Attach, Proc hands messages to Filter, which forwards them, swallows them by
 * returning 0, or asks the model first, with the length and selection from State. EM_REPLACESEL
 * and WM_SETTEXT pass unfiltered, so code that sends them has to keep the model in step itself.
 */
#include "dialogs/win32/pin_edit.h"

#include <commctrl.h>

namespace kolvane::dialogs::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0x91E;

bool Held(int key) { return GetKeyState(key) < 0; }

}  // namespace

PinEdit::~PinEdit() {
  if (m_hwnd) RemoveWindowSubclass(m_hwnd, &PinEdit::Proc, kSubclassId);
}

void PinEdit::Attach(HWND edit, PinEntryDialog& model) {
  // Set before the subclass goes in, because Proc and Filter use both members from the first
  // message on. The window keeps this object's address until the destructor removes the subclass.
  m_hwnd = edit;
  m_model = &model;
  SetWindowSubclass(edit, &PinEdit::Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

PinEditState PinEdit::State() const {
  DWORD start = 0, end = 0;
  SendMessageW(m_hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {GetWindowTextLengthW(m_hwnd), static_cast<int>(start), static_cast<int>(end)};
}

LRESULT CALLBACK PinEdit::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR self) {
  PinEdit& edit = *reinterpret_cast<PinEdit*>(self);
  if (hwnd != edit.m_hwnd) return DefSubclassProc(hwnd, message, wParam, lParam);
  return edit.Filter(message, wParam, lParam);
}

LRESULT PinEdit::Apply(EditAction action, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (action) {
    case EditAction::Discard:
      return 0;
    case EditAction::InsertStar:
      // The star takes the typed character's place, so the digit itself never enters the control's
      // text.
      return DefSubclassProc(m_hwnd, message, L'*', lParam);
    case EditAction::Apply:
      return DefSubclassProc(m_hwnd, message, wParam, lParam);
  }
  return 0;
}

LRESULT PinEdit::Filter(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_DELETE) return Delete(lParam);
      // Shift+Insert pastes.
      if (wParam == VK_INSERT) return 0;
      break;
    case WM_SYSKEYDOWN:
      // Alt+Backspace undoes.
      if (wParam == VK_BACK || wParam == VK_DELETE) return 0;
      break;
    case WM_CHAR:
      // Backspace arrives here too, as character 8. State is read before the edit acts, so the
      // model sees the selection that the key will affect.
      return Apply(m_model->FilterChar(static_cast<char32_t>(wParam), State()), message, wParam,
                   lParam);
    case WM_SYSCHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case WM_CONTEXTMENU:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_IME_STARTCOMPOSITION:
      return 0;
    default:
      break;
  }
  return DefSubclassProc(m_hwnd, message, wParam, lParam);
}

// Delete removes the selection or the digit after the caret, with Shift too (the edit's own
// Shift+Delete would cut, or remove the digit before the caret); with Ctrl (to the end of the
// line) nothing.
LRESULT PinEdit::Delete(LPARAM lParam) {
  if (Held(VK_CONTROL) || Held(VK_MENU)) return 0;
  const PinEditState edit = State();
  if (m_model->FilterDeleteKey(edit) != EditAction::Apply) return 0;
  if (!Held(VK_SHIFT)) return DefSubclassProc(m_hwnd, WM_KEYDOWN, VK_DELETE, lParam);
  // With no selection, the character after the caret is selected and then removed: at caret 2 of
  // 4, that is the range 2 to 3. At caret 4 of 4 nothing follows, so nothing changes.
  if (edit.selStart == edit.selEnd) {
    if (edit.selStart >= edit.length) return 0;
    SendMessageW(m_hwnd, EM_SETSEL, edit.selStart, edit.selStart + 1);
  }
  SendMessageW(m_hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  return 0;
}

}  // namespace kolvane::dialogs::win32
