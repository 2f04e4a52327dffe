/*
 * Adds the label and then the buttons; focusing the window after the base show leaves Enter to
 * DialogWindow's OK path.
 */
#include "dialogs/qt/card_prompt_window.h"

namespace kolvane::dialogs {

CardPromptWindow::CardPromptWindow(const CardPromptRequest& request)
    : DialogWindow(CardPromptTemplate()) {
  AddLabel(CardPromptLabel(request));
  AddButtons();
}

void CardPromptWindow::showEvent(QShowEvent* event) {
  DialogWindow::showEvent(event);
  setFocus();
}

}  // namespace kolvane::dialogs
