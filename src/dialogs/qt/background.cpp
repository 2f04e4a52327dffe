#include "dialogs/qt/background.h"

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace kolvane::dialogs {

extern const unsigned char kBackgroundBmp[];
extern const size_t kBackgroundBmpSize;

namespace {

uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The picture is an uncompressed 24-bit bitmap made at build time. Decoded here rather than
// by an image reader, which would first look through every image-format plugin installed.
QImage Decode(const unsigned char* bmp, size_t size) {
  constexpr size_t kHeaders = 14 + 40;
  if (size < kHeaders || bmp[0] != 'B' || bmp[1] != 'M') return {};
  const uint32_t offset = Le(bmp + 10, 4);
  const auto width = static_cast<int32_t>(Le(bmp + 18, 4));
  const auto height = static_cast<int32_t>(Le(bmp + 22, 4));
  if (Le(bmp + 28, 2) != 24 || Le(bmp + 30, 4) != 0 || width <= 0 || width > 4096 || height == 0 ||
      height > 4096 || height < -4096)
    return {};
  const int rows = height < 0 ? -height : height;
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (offset < kHeaders || offset > size || (size - offset) / stride < static_cast<size_t>(rows))
    return {};
  QImage image(width, rows, QImage::Format_RGB32);
  for (int y = 0; y < rows; ++y) {
    // Rows run bottom-up unless the height is negative.
    const unsigned char* src =
        bmp + offset + stride * static_cast<size_t>(height > 0 ? rows - 1 - y : y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
  }
  return image;
}

}  // namespace

const QImage& BackgroundImage() {
  static const QImage image = Decode(kBackgroundBmp, kBackgroundBmpSize);
  return image;
}

QPixmap BackgroundPixmap() { return QPixmap::fromImage(BackgroundImage()); }

}  // namespace kolvane::dialogs
