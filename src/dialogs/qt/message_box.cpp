/*
 * Builds a message box without showing it; the caller opens it and arranges its deletion, as the
 * warning in PinEntryWindow does with WA_DeleteOnClose.
 */
#include "dialogs/qt/message_box.h"

#include <QPushButton>

#include "dialogs/dialog_texts.h"

namespace kolvane::dialogs {
namespace {

QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QMessageBox* MakeMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                            QMessageBox::StandardButtons buttons, QWidget* owner) {
  // Kinds other than Warning and Error show no icon.
  QMessageBox::Icon shown = icon == MessageIcon::Warning ? QMessageBox::Warning
                            : icon == MessageIcon::Error ? QMessageBox::Critical
                                                         : QMessageBox::NoIcon;
  auto* box = new QMessageBox(shown, QString::fromStdString(caption), QString::fromStdString(text),
                              buttons, owner);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  // Otherwise Qt would guess the format, and a text holding tags could be rendered as rich text.
  box->setTextFormat(Qt::PlainText);
  // button() returns null for a button not asked for, such as Cancel in the default set.
  if (auto* ok = box->button(QMessageBox::Ok)) ok->setText(Text(kOkText));
  if (auto* cancel = box->button(QMessageBox::Cancel)) cancel->setText(Text(kCancelText));
  return box;
}

}  // namespace kolvane::dialogs
