#pragma once
#include "dialogs/dialog_runner.h"
#include "dialogs/qt/choice_window.h"

namespace kolvane::dialogs {

class HtmlView;

// Template 202: the accounts in card order and the confirmation page.
class AccountConfirmWindow : public ChoiceWindow {
 public:
  explicit AccountConfirmWindow(const ConfirmRequest& request);
  HtmlView* Page() const { return m_page; }

 private:
  HtmlView* m_page;
};

}  // namespace kolvane::dialogs
