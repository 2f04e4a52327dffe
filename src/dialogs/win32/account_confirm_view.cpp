/*
 * Adds a confirmation page to the account list: the base view fills the list, then the page is
 * created over its placeholder control, and it is closed when the dialog is destroyed.
 */
#include "dialogs/win32/account_confirm_view.h"

#include "dialogs/dialog_template.h"
#include "dialogs/prompt_labels.h"

namespace kolvane::dialogs::win32 {

// The colour is copied because the label function runs later, in OnInit.
AccountConfirmView::AccountConfirmView(HINSTANCE module, const ConfirmRequest& request)
    : ChoiceView(module, AccountConfirmTemplate().id, ChoiceList::InOrder(request.accounts),
                 [color = request.color](BaseUnits) { return AccountPromptLabel(color); }),
      m_page(request.page) {}

bool AccountConfirmView::OnInit() {
  const bool defaultFocus = ChoiceView::OnInit();
  if (HWND area = Item(kIdPageArea)) {
    RECT r;
    GetWindowRect(area, &r);
    // Turns screen pixels into the dialog's client pixels, taking the rectangle as two points.
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&r), 2);
    m_wndHtml.Create(Window(), r, m_page);
  }
  return defaultFocus;
}

bool AccountConfirmView::OnMessage(UINT message, WPARAM, LPARAM) {
  // The control's windows are children of the dialog: it goes while they still exist.
  if (message == WM_DESTROY) m_wndHtml.Close();
  return false;
}

}  // namespace kolvane::dialogs::win32
