#pragma once
#include "dialogs/dialog_runner.h"
#include "dialogs/win32/choice_view.h"
#include "dialogs/win32/html_view.h"

namespace kolvane::dialogs::win32 {

// Template 202: the account list, and the confirmation page over the page area when the system
// can show it; without it the page area stays empty and the dialog still lets the user choose.
class AccountConfirmView : public ChoiceView {
 public:
  AccountConfirmView(HINSTANCE module, const ConfirmRequest& request);

 protected:
  bool OnInit() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  std::string m_page;
  HtmlView m_wndHtml;
};

}  // namespace kolvane::dialogs::win32
