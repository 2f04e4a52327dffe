#pragma once
#include <QFont>

#include "dialogs/dialog_template.h"
#include "dialogs/dialog_units.h"

namespace kolvane::dialogs {

// Maps the templates' Ming faces onto the installed AR PL UMing TW. Needs a QGuiApplication.
void InstallFontSubstitutions();

// The template's font at the pixel size Windows gives its point size at 96 dpi.
QFont DialogFont(const DialogTemplate& dialog);
BaseUnits DialogBaseUnits(const DialogTemplate& dialog);

}  // namespace kolvane::dialogs
