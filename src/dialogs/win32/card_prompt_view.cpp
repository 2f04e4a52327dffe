#include "dialogs/win32/card_prompt_view.h"

#include "dialogs/dialog_template.h"

namespace kolvane::dialogs::win32 {

CardPromptView::CardPromptView(HINSTANCE module, const CardPromptRequest& request)
    : DialogFrame(module, 255), m_request(request) {}

bool CardPromptView::OnInit() {
  AddLabel(CardPromptLabel(m_request));
  // The hidden placeholder takes the focus, so that it rests on no button.
  SetFocus(Item(kIdPlaceholder));
  return false;
}

bool CardPromptView::OnMessage(UINT message, WPARAM, LPARAM) {
  if (message != kCardBackMessage) return false;
  End(IDOK);
  return true;
}

}  // namespace kolvane::dialogs::win32
