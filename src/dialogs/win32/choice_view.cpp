#include "dialogs/win32/choice_view.h"

#include "dialogs/dialog_template.h"
#include "dialogs/win32/wide_text.h"

namespace kolvane::dialogs::win32 {

ChoiceView::ChoiceView(HINSTANCE module, int templateId, ChoiceList choices, LabelFor label)
    : DialogFrame(module, templateId), m_choices(std::move(choices)), m_label(std::move(label)) {}

bool ChoiceView::OnInit() {
  // Four by eight dialog units are one base unit each way.
  RECT units{0, 0, 4, 8};
  MapDialogRect(Window(), &units);
  AddLabel(m_label(BaseUnits{units.right, units.bottom}));
  HWND list = Item(kIdList);
  // Inserted, not added: a sorted combo box would sort by rules of its own, and the model's
  // order is the one that OK reads back.
  for (size_t i = 0; i < m_choices.Count(); ++i) {
    SendMessageW(list, CB_INSERTSTRING, i,
                 reinterpret_cast<LPARAM>(Wide(m_choices.Text(i)).c_str()));
  }
  if (auto selected = m_choices.Selection()) SendMessageW(list, CB_SETCURSEL, *selected, 0);
  return true;
}

void ChoiceView::OnShown() { SetFocus(Item(kIdList)); }

void ChoiceView::Ok() {
  LRESULT shown = SendMessageW(Item(kIdList), CB_GETCURSEL, 0, 0);
  if (shown >= 0) m_choices.Select(static_cast<size_t>(shown));
  m_chosen = shown >= 0 ? m_choices.Chosen() : std::nullopt;
  // Nothing shown, nothing chosen: OK on an empty list ends as Cancel.
  End(m_chosen ? IDOK : IDCANCEL);
}

}  // namespace kolvane::dialogs::win32
