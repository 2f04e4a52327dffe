#include "dialogs/qt/choice_window.h"

#include "dialogs/qt/fonts.h"

namespace kolvane::dialogs {

ChoiceWindow::ChoiceWindow(const DialogTemplate& dialog, ChoiceList choices,
                           const PromptLabel& label)
    : DialogWindow(dialog), m_choices(std::move(choices)), m_list(new QComboBox(this)) {
  AddLabel(label);
  m_list->setObjectName(QStringLiteral("list"));
  for (size_t i = 0; i < m_choices.Count(); ++i) {
    m_list->addItem(QString::fromStdString(m_choices.Text(i)));
  }
  if (auto selected = m_choices.Selection()) m_list->setCurrentIndex(static_cast<int>(*selected));
  // The template's height includes the dropped list; the closed box is one edit line high.
  Place(m_list, kIdList);
  m_list->resize(m_list->width(), ControlRect(kIdOk).height());
  AddButtons();
}

void ChoiceWindow::Ok() {
  if (m_list->currentIndex() >= 0) m_choices.Select(static_cast<size_t>(m_list->currentIndex()));
  m_chosen = m_list->currentIndex() >= 0 ? m_choices.Chosen() : std::nullopt;
  // Nothing shown, nothing chosen: OK on an empty list ends as Cancel.
  if (m_chosen) {
    accept();
  } else {
    reject();
  }
}

void ChoiceWindow::showEvent(QShowEvent* event) {
  DialogWindow::showEvent(event);
  m_list->setFocus();
}

ChoiceWindow* MakeReaderSelectWindow(const std::vector<std::string>& readers) {
  const DialogTemplate& dialog = ReaderSelectTemplate();
  return new ChoiceWindow(dialog, ChoiceList::Sorted(readers),
                          ReaderPromptLabel(DialogBaseUnits(dialog)));
}

}  // namespace kolvane::dialogs
