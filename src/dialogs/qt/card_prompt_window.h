#pragma once
#include "dialogs/dialog_runner.h"
#include "dialogs/qt/dialog_window.h"

namespace kolvane::dialogs {

// Resource 255: the re-insert prompt or the card notice. The card logic ends it with OK from
// outside. It opens with the focus on no button, where Enter ends it with OK; Cancel (also
// Enter or Space once Tab has put the focus on it) and Escape end it with Cancel.
class CardPromptWindow : public DialogWindow {
 public:
  explicit CardPromptWindow(const CardPromptRequest& request);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace kolvane::dialogs
