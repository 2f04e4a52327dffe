/*
 * Assembles the account confirmation dialog from a request: the base class gets the accounts and
 * coloured prompt, and an HTML view fills the page area.
 */
#include "dialogs/qt/account_confirm_window.h"

#include "dialogs/qt/html_view.h"

namespace kolvane::dialogs {

AccountConfirmWindow::AccountConfirmWindow(const ConfirmRequest& request)
    : ChoiceWindow(AccountConfirmTemplate(), ChoiceList::InOrder(request.accounts),
                   AccountPromptLabel(request.color)),
      m_page(new HtmlView(this)) {
  m_page->setObjectName(QStringLiteral("page"));
  Place(m_page, kIdPageArea);
  m_page->SetHtml(request.page);
}

}  // namespace kolvane::dialogs
