#pragma once
#include <cstdint>
#include <string>

#include "dialogs/dialog_runner.h"
#include "dialogs/dialog_units.h"

namespace kolvane::dialogs {

// The visible prompt line a dialog creates while it initialises.
struct PromptLabel {
  std::string text;  // UTF-8
  PixelRect rect;    // client pixels
  uint32_t style;    // window style bits, read by ColorLabelFormat
  uint32_t color;    // 0x00BBGGRR
};

// Reader selection: over the hidden placeholder of template 103, mapped with `units`.
PromptLabel ReaderPromptLabel(BaseUnits units);
// PIN entry: `prompt` as set (the default when empty).
PromptLabel PinPromptLabel(const std::string& prompt);
// Account confirmation, in the page's colour.
PromptLabel AccountPromptLabel(uint32_t color);
// Resource 255: the re-insert prompt centred, the notice left-aligned; default texts when empty.
PromptLabel CardPromptLabel(const CardPromptRequest& request);

}  // namespace kolvane::dialogs
