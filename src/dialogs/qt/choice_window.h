#pragma once
#include <QComboBox>
#include <optional>

#include "dialogs/choice_list.h"
#include "dialogs/qt/dialog_window.h"

namespace kolvane::dialogs {

// A dialog whose answer is one item of a drop-down list (control 1000), the first preselected.
class ChoiceWindow : public DialogWindow {
 public:
  ChoiceWindow(const DialogTemplate& dialog, ChoiceList choices, const PromptLabel& label);
  // The caller's index of the item chosen with OK; none after Cancel.
  std::optional<size_t> Chosen() const { return m_chosen; }
  QComboBox* List() const { return m_list; }

 protected:
  void Ok() override;
  void showEvent(QShowEvent* event) override;

 private:
  ChoiceList m_choices;
  QComboBox* m_list;
  std::optional<size_t> m_chosen;
};

// Template 103, the readers sorted.
ChoiceWindow* MakeReaderSelectWindow(const std::vector<std::string>& readers);

}  // namespace kolvane::dialogs
