#pragma once
#include <QMessageBox>
#include <string>

#include "dialogs/dialog_runner.h"

namespace kolvane::dialogs {

// A topmost message box without owner: caption, icon and one OK button.
QMessageBox* MakeMessageBox(const std::string& text, const std::string& caption, MessageIcon icon);

}  // namespace kolvane::dialogs
