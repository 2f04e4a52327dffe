#pragma once
#include <functional>
#include <optional>

#include "dialogs/choice_list.h"
#include "dialogs/win32/dialog_frame.h"

namespace kolvane::dialogs::win32 {

// A dialog whose answer is one item of its drop-down list (control 1000), shown in the model's
// order with the model's first item preselected: templates 103 (readers) and 202 (accounts).
class ChoiceView : public DialogFrame {
 public:
  // `label` gets the dialog's base units, for a label placed over a template control.
  using LabelFor = std::function<PromptLabel(BaseUnits)>;
  ChoiceView(HINSTANCE module, int templateId, ChoiceList choices, LabelFor label);
  // The caller's index of the item chosen with OK; none after Cancel.
  std::optional<size_t> Chosen() const { return m_chosen; }

 protected:
  bool OnInit() override;
  void OnShown() override;
  void Ok() override;

 private:
  ChoiceList m_choices;
  LabelFor m_label;
  std::optional<size_t> m_chosen;
};

}  // namespace kolvane::dialogs::win32
