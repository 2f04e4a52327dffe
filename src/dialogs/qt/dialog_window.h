#pragma once
#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QPushButton>
#include <map>

#include "dialogs/dialog_template.h"
#include "dialogs/dialog_units.h"
#include "dialogs/prompt_labels.h"

namespace kolvane::dialogs {

class ColorLabelWidget;

// The common frame: a captionless, topmost, centred modal popup with a thin frame, sized and
// laid out from its template in dialog units, its client area tiled with bitmap 201. Tab follows
// the template's order. Enter presses the focused button, and is OK when no button has the
// focus; Space presses the focused button; Escape is Cancel.
class DialogWindow : public QDialog {
 public:
  static constexpr QColor kFrameColor{100, 100, 100};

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
  // Puts `widget` at template control `id`'s place.
  void Place(QWidget* widget, int id);
  // OK (the button or Enter); accepts by default.
  virtual void Ok() { accept(); }

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The placed controls that are tab stops, in template order.
  void FollowTemplateTabOrder();

  const DialogTemplate& m_template;
  BaseUnits m_units;
  QPixmap m_background;
  ColorLabelWidget* m_label = nullptr;
  std::map<int, QWidget*> m_placed;
};

}  // namespace kolvane::dialogs
