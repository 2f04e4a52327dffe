#include "dialogs/qt/message_box.h"

namespace kolvane::dialogs {

QMessageBox* MakeMessageBox(const std::string& text, const std::string& caption, MessageIcon icon) {
  QMessageBox::Icon shown = icon == MessageIcon::Warning ? QMessageBox::Warning
                            : icon == MessageIcon::Error ? QMessageBox::Critical
                                                         : QMessageBox::NoIcon;
  auto* box = new QMessageBox(shown, QString::fromStdString(caption), QString::fromStdString(text),
                              QMessageBox::Ok);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  box->setTextFormat(Qt::PlainText);
  return box;
}

}  // namespace kolvane::dialogs
