#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

namespace kolvane::host {

// The most arrays and objects a frame may nest. A request needs two levels; copying, comparing
// and writing out a parsed value recurse once per level, so deeper input would be bounded only
// by the stack.
inline constexpr int kMaxJsonDepth = 64;

// The frame's JSON value, or a discarded value when the frame is not JSON text (a NUL byte
// anywhere included) or nests deeper than kMaxJsonDepth (nothing below that depth is built).
nlohmann::json ParseFrameJson(std::string_view frame);

}  // namespace kolvane::host
