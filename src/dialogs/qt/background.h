#pragma once
#include <QPixmap>

namespace kolvane::dialogs {

// Bitmap 201, the tiled dialog background; a null pixmap when it cannot be decoded.
QPixmap BackgroundPixmap();

}  // namespace kolvane::dialogs
