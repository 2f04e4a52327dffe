#pragma once

namespace kolvane::dialogs {

// GUI thread, before any dialog is asked for: decodes the background picture and loads what
// the dialogs' fonts and buttons first need (font matching, glyphs, the style), by painting
// their texts once off screen. Shows nothing.
void WarmUp();

}  // namespace kolvane::dialogs
