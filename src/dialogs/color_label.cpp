/*
 * Translates a label's window style into DrawText flags and splits a packed colour into its
 * channels.
 */
#include "dialogs/color_label.h"

namespace kolvane::dialogs {

uint32_t ColorLabelFormat(uint32_t s) {
  namespace ls = label_style;
  namespace dt = draw_text;
  uint32_t f = 0;
  if (s & ls::kCenter) f |= dt::kCenter;
  if (s & ls::kRight) f |= dt::kRight;
  if (s & ls::kCenterImage) f |= dt::kVCenter | dt::kSingleLine;
  if (s & ls::kNoPrefix) f |= dt::kNoPrefix;
  if (s & (ls::kEndEllipsis | ls::kPathEllipsis)) f |= dt::kWordEllipsis;
  if (s & ls::kEndEllipsis) f |= dt::kEndEllipsis;
  if (s & ls::kPathEllipsis) f |= dt::kPathEllipsis;
  // Wrapping needs centre-image, both ellipsis bits and the unnamed bits 0x4 and 0x8 clear: 0x1
  // gives 0x11, while 0x201 gives 0x25.
  if ((s & 0xC20C) == 0) f |= dt::kWordBreak;
  return f;
}

Rgb ColorRefToRgb(uint32_t c) {
  return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
          static_cast<uint8_t>((c >> 16) & 0xFF)};
}

}  // namespace kolvane::dialogs
