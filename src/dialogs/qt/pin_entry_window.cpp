/*
 * Keeps two halves of one entry in step: the edit shows asterisks, while the model records the
 * keys behind them. Typed keys reach the model through PinEdit and keypad clicks through ClickKey,
 * and OK lets the model judge the edit's length. Any new way to change the text must update both.
 */
#include "dialogs/qt/pin_entry_window.h"

#include <QApplication>
#include <QMessageBox>

#include "dialogs/dialog_texts.h"
#include "dialogs/qt/message_box.h"
#include "dialogs/qt/pin_digit_button.h"
#include "dialogs/qt/pin_edit.h"

namespace kolvane::dialogs {

PinEntryWindow::PinEntryWindow(const std::string& prompt, RandomSource& random)
    : DialogWindow(PinEntryTemplate()), m_model(random) {
  m_model.SetPrompt(prompt);
  AddLabel(PinPromptLabel(m_model.Prompt()));
  // A failed deal still leaves a fully built window, so the caller must check Dealt() before
  // opening it.
  m_dealt = m_model.DealDigits();
  m_edit = new PinEdit(m_model, this);
  m_edit->setObjectName(QStringLiteral("pinEdit"));
  Place(m_edit, kIdPinEdit);
  // Bound by reference because the widget keeps a reference to its key; a copy here would be gone
  // after the loop turn.
  for (const PinDigitButton& key : m_model.Buttons()) {
    auto* widget = new PinDigitButtonWidget(key, this);
    Place(widget, key.Id());
    connect(widget, &QAbstractButton::clicked, this, [this, id = key.Id()] { ClickKey(id); });
    m_keys.push_back(widget);
  }
  AddButtons();
  // Button() finds the button by object name, so this must follow AddButtons.
  connect(Button(kIdClear), &QPushButton::clicked, this, [this] { Clear(); });
}

PinDigitButtonWidget* PinEntryWindow::KeyShowing(int digit) const {
  for (auto* key : m_keys) {
    if (key->ShownDigit() == digit) return key;
  }
  return nullptr;
}

void PinEntryWindow::ClickKey(int id) {
  // The model needs the caret and selection as they were before the star goes in; its caret is set
  // last because inserting moves the edit's own.
  auto result = m_model.ClickKey(id, m_edit->State());
  if (result.insertStar) m_edit->insert(QStringLiteral("*"));
  m_edit->setCursorPosition(result.caret);
  // A key reached with Tab and pressed holds the focus; this returns it to the edit.
  m_edit->setFocus();
}

void PinEntryWindow::Clear() {
  m_model.Clear();
  m_edit->clear();
}

void PinEntryWindow::Ok() {
  switch (m_model.Ok(static_cast<int>(m_edit->text().size()))) {
    case PinEntryDialog::OkResult::Accepted:
      accept();
      return;
    case PinEntryDialog::OkResult::OutOfStep:
      // Emptying both halves lets the next try start in step; the user sees the same warning as
      // for a short entry.
      Clear();
      [[fallthrough]];
    case PinEntryDialog::OkResult::TooShort:
      WarnTooShort();
      return;
  }
}

// Whichever button ends the warning, the entry stays open as it was.
void PinEntryWindow::WarnTooShort() {
  QMessageBox* box =
      MakeMessageBox(PinEntryDialog::LengthWarning(), std::string(kPinWarningCaption),
                     MessageIcon::Warning, QMessageBox::Ok | QMessageBox::Cancel, this);
  box->setObjectName(QStringLiteral("pinWarning"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, so the box lives on the heap and deletes itself when closed.
  box->open();
}

void PinEntryWindow::showEvent(QShowEvent* event) {
  DialogWindow::showEvent(event);
  m_edit->setFocus();
}

}  // namespace kolvane::dialogs
