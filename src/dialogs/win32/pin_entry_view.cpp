#include "dialogs/win32/pin_entry_view.h"

#include <string>

#include "dialogs/dialog_template.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/win32/message_box.h"
#include "dialogs/win32/quit_message.h"

namespace kolvane::dialogs::win32 {
namespace {

constexpr int kDigitLeft = 8;
constexpr int kDigitTop = 5;
constexpr int kFocusInset = 3;

}  // namespace

PinEntryView::PinEntryView(HINSTANCE module, const std::string& prompt, RandomSource& random)
    : DialogFrame(module, 104), m_model(random) {
  m_model.SetPrompt(prompt);
  m_dealt = m_model.DealDigits();
}

bool PinEntryView::OnInit() {
  AddLabel(PinPromptLabel(m_model.Prompt()));
  // The template's captions are never shown: each key shows the digit dealt to it.
  for (const PinDigitButton& key : m_model.Buttons()) SetWindowTextW(Item(key.Id()), L"");
  HWND edit = Item(kIdPinEdit);
  m_editPin.Attach(edit, m_model);
  SendMessageW(edit, EM_LIMITTEXT, PinEntryDialog::kMaxDigits, 0);
  SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
  return true;
}

// OnInit leaves the default focus to the system, so the edit gets it here, once the window is
// being shown.
void PinEntryView::OnShown() { SetFocus(m_editPin.Window()); }

bool PinEntryView::OnCommand(int id, int code) {
  if (m_model.ButtonById(id)) {
    if (code == BN_CLICKED) ClickKey(id);
    // Other notifications of a key, such as focus changes, count as handled too but enter nothing.
    return true;
  }
  if (id == kIdClear) {
    if (code == BN_CLICKED) Clear();
    return true;
  }
  return false;
}

void PinEntryView::ClickKey(int id) {
  HWND edit = m_editPin.Window();
  auto result = m_model.ClickKey(id, m_editPin.State());
  SetFocus(edit);
  // The star replaces whatever is selected: with 1 to 3 of four stars selected, three remain. The
  // model was told of that selection beforehand, and its caret then collapses the selection to one
  // point.
  if (result.insertStar) SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"*"));
  SendMessageW(edit, EM_SETSEL, result.caret, result.caret);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void PinEntryView::Clear() {
  m_model.Clear();
  SetWindowTextW(m_editPin.Window(), L"");
}

void PinEntryView::Ok() {
  switch (m_model.Ok(GetWindowTextLengthW(m_editPin.Window()))) {
    case PinEntryDialog::OkResult::Accepted:
      End(IDOK);
      return;
    case PinEntryDialog::OkResult::OutOfStep:
      Clear();
      [[fallthrough]];
    case PinEntryDialog::OkResult::TooShort:
      // Whichever button ends the warning, the entry stays open as it was.
      ShowMessageBox(Window(), PinEntryDialog::LengthWarning(), std::string(kPinWarningCaption),
                     MB_OKCANCEL | MB_ICONWARNING);
      // A quit message ended the warning: the entry ends with it, as cancelled.
      if (QuitHeld()) Cancel();
      return;
  }
}

// The same raised face in every state; a key reached with Tab shows the focus, as Enter and
// Space press it.
void PinEntryView::OnDrawItem(const DRAWITEMSTRUCT& item) {
  const PinDigitButton* key = m_model.ButtonById(static_cast<int>(item.CtlID));
  if (!key) return;
  RECT face = item.rcItem;
  DrawFrameControl(item.hDC, &face, DFC_BUTTON, DFCS_BUTTONPUSH);
  SetBkMode(item.hDC, TRANSPARENT);
  std::wstring digit = std::to_wstring(key->GetDigit());
  // The offsets count from the button's top left corner: a button at 40, 20 gets its digit at 48,
  // 25.
  TextOutW(item.hDC, item.rcItem.left + kDigitLeft, item.rcItem.top + kDigitTop, digit.c_str(),
           static_cast<int>(digit.size()));
  if (item.itemState & ODS_FOCUS) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -kFocusInset, -kFocusInset);
    DrawFocusRect(item.hDC, &focus);
  }
}

}  // namespace kolvane::dialogs::win32
