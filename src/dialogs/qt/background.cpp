#include "dialogs/qt/background.h"

#include <cstddef>

namespace kolvane::dialogs {

extern const unsigned char kBackgroundBmp[];
extern const size_t kBackgroundBmpSize;

QPixmap BackgroundPixmap() {
  QPixmap pixmap;
  pixmap.loadFromData(kBackgroundBmp, static_cast<uint>(kBackgroundBmpSize), "BMP");
  return pixmap;
}

}  // namespace kolvane::dialogs
