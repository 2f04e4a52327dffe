#pragma once
#include <cstdint>
#include <string>

namespace kolvane::dialogs {

// Static control style bits a label reads.
namespace label_style {
inline constexpr uint32_t kCenter = 0x1;
inline constexpr uint32_t kRight = 0x2;
inline constexpr uint32_t kNoPrefix = 0x80;
inline constexpr uint32_t kCenterImage = 0x200;
inline constexpr uint32_t kEndEllipsis = 0x4000;
inline constexpr uint32_t kPathEllipsis = 0x8000;
}  // namespace label_style

// DrawText format flags.
namespace draw_text {
inline constexpr uint32_t kCenter = 0x1;
inline constexpr uint32_t kRight = 0x2;
inline constexpr uint32_t kVCenter = 0x4;
inline constexpr uint32_t kWordBreak = 0x10;
inline constexpr uint32_t kSingleLine = 0x20;
inline constexpr uint32_t kNoPrefix = 0x800;
inline constexpr uint32_t kPathEllipsis = 0x4000;
inline constexpr uint32_t kEndEllipsis = 0x8000;
inline constexpr uint32_t kWordEllipsis = 0x40000;
}  // namespace draw_text

// The DrawText format a ColorLabel paints with, from its window style.
uint32_t ColorLabelFormat(uint32_t windowStyle);

// A colour value 0x00BBGGRR.
struct Rgb {
  uint8_t r, g, b;
};
inline constexpr uint32_t kPromptColor = 0x000066FF;
Rgb ColorRefToRgb(uint32_t colorRef);

}  // namespace kolvane::dialogs
