#pragma once
#include <QDialog>
#include <QPixmap>
#include <QPushButton>

#include "dialogs/dialog_template.h"
#include "dialogs/dialog_units.h"
#include "dialogs/prompt_labels.h"

namespace kolvane::dialogs {

class ColorLabelWidget;

// The common frame: a captionless, topmost, centred modal popup sized and laid out from its
// template in dialog units, its client area tiled with bitmap 201. Enter is OK, Escape Cancel.
class DialogWindow : public QDialog {
 public:
  explicit DialogWindow(const DialogTemplate& dialog);

  const DialogTemplate& Template() const { return m_template; }
  BaseUnits Units() const { return m_units; }
  // A template control's rectangle in client pixels; empty when the template has none.
  QRect ControlRect(int id) const;
  QPushButton* Button(int id) const;
  ColorLabelWidget* Label() const { return m_label; }

 protected:
  // Creates the template's push buttons (OK and Cancel end the dialog through Ok and reject).
  void AddButtons();
  void AddLabel(const PromptLabel& label);
  void Place(QWidget* widget, int id);
  // OK (the button or Enter); accepts by default.
  virtual void Ok() { accept(); }

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const DialogTemplate& m_template;
  BaseUnits m_units;
  QPixmap m_background;
  ColorLabelWidget* m_label = nullptr;
};

}  // namespace kolvane::dialogs
