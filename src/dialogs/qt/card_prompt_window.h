#pragma once
#include "dialogs/dialog_runner.h"
#include "dialogs/qt/dialog_window.h"

namespace kolvane::dialogs {

// Resource 255: the re-insert prompt or the card notice. The card logic ends it with OK from
// outside; Enter ends it with OK too, Cancel and Escape with Cancel.
class CardPromptWindow : public DialogWindow {
 public:
  explicit CardPromptWindow(const CardPromptRequest& request);
};

}  // namespace kolvane::dialogs
