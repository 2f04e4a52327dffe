#pragma once
#include <QImage>
#include <QPixmap>

namespace kolvane::dialogs {

// Bitmap 201, the tiled dialog background, decoded once for the process; a null image when it
// cannot be decoded. Any thread.
const QImage& BackgroundImage();

// The same as a pixmap, for painting; GUI thread only.
QPixmap BackgroundPixmap();

}  // namespace kolvane::dialogs
