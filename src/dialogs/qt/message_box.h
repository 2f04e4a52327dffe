#pragma once
#include <QMessageBox>
#include <string>

#include "dialogs/dialog_runner.h"

namespace kolvane::dialogs {

// A topmost message box: caption, icon and `buttons` (OK and Cancel read 確定 and 取消).
QMessageBox* MakeMessageBox(const std::string& text, const std::string& caption, MessageIcon icon,
                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                            QWidget* owner = nullptr);

}  // namespace kolvane::dialogs
