#pragma once
#include <QWidget>

#include "dialogs/prompt_labels.h"

namespace kolvane::dialogs {

// The prompt line: its text in its colour, drawn with the format its style asks for, with the
// dialog's background showing through.
class ColorLabelWidget : public QWidget {
 public:
  ColorLabelWidget(const PromptLabel& label, QWidget* parent);
  QString Text() const { return m_text; }
  QColor Color() const { return m_color; }
  // Qt alignment and text flags for a DrawText format.
  static int QtFlags(uint32_t drawTextFormat);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_text;
  QColor m_color;
  uint32_t m_format;
};

}  // namespace kolvane::dialogs
