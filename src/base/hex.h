#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kolvane::base {

// Zeroes `count` bytes of `output`, then reads exactly 2 * count hex digits of either case from
// `text`. False when text (a null view) or output is missing, when text holds fewer than
// 2 * count characters, or at the first character that is not a hex digit.
bool HexToBytes(std::string_view text, uint8_t* output, size_t count);

// Two upper-case hex digits per byte, no separators.
std::string BytesToHex(const uint8_t* bytes, size_t count);

// "#RRGGBB" of a Windows colour value 0x00BBGGRR, as HTML and the scripted dialogs write it.
std::string ColorRefToHex(uint32_t colorRef);

}  // namespace kolvane::base
