#include "dialogs/qt/card_prompt_window.h"

namespace kolvane::dialogs {

CardPromptWindow::CardPromptWindow(const CardPromptRequest& request)
    : DialogWindow(CardPromptTemplate()) {
  AddLabel(CardPromptLabel(request));
  AddButtons();
}

}  // namespace kolvane::dialogs
