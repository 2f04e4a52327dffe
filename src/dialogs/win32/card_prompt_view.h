#pragma once
#include "dialogs/dialog_runner.h"
#include "dialogs/win32/dialog_frame.h"

namespace kolvane::dialogs::win32 {

// Resource 255: the re-insert prompt or the card notice. The card logic ends it with OK by
// posting kCardBackMessage. It opens with the focus on no button, where Enter ends it with OK;
// Cancel (also Enter or Space once Tab has put the focus on it) and Escape end it with Cancel.
class CardPromptView : public DialogFrame {
 public:
  static constexpr UINT kCardBackMessage = 0x2464;

  CardPromptView(HINSTANCE module, const CardPromptRequest& request);

 protected:
  bool OnInit() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  const CardPromptRequest& m_request;
};

}  // namespace kolvane::dialogs::win32
