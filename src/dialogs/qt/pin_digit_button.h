#pragma once
#include <QAbstractButton>

#include "dialogs/pin_entry.h"

namespace kolvane::dialogs {

// A keypad key: a raised face with the digit dealt to it, the same in every state but focus.
class PinDigitButtonWidget : public QAbstractButton {
 public:
  PinDigitButtonWidget(const PinDigitButton& key, QWidget* parent);
  int Id() const { return m_key.Id(); }
  int ShownDigit() const { return m_key.GetDigit(); }
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const PinDigitButton& m_key;
};

}  // namespace kolvane::dialogs
