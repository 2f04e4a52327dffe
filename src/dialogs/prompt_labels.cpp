/*
 * Builds the text, pixel rectangle, style and colour of each dialog's visible prompt. Only the
 * reader prompt is scaled from its template; the others use fixed pixels.
 */
#include "dialogs/prompt_labels.h"

#include "dialogs/color_label.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dialog_texts.h"

namespace kolvane::dialogs {
namespace {

// ColorLabelFormat tests neither bit, so a label with this style alone is left-aligned and wraps
// at words.
constexpr uint32_t kLabelStyle = style::kChild | style::kVisible;

std::string OrDefault(const std::string& text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace

PromptLabel ReaderPromptLabel(BaseUnits units) {
  // Used only if the template has no placeholder. With base units 6 and 12 the placeholder maps to
  // 11, 42, 86, 12.
  PixelRect rect{14, 43, 100, 25};
  if (const ControlTemplate* p = ReaderSelectTemplate().Find(kIdPlaceholder)) {
    rect = DialogUnitsToPixels(p->x, p->y, p->cx, p->cy, units);
  }
  return {std::string(kReaderPrompt), rect, kLabelStyle, kPromptColor};
}

PromptLabel PinPromptLabel(const std::string& prompt) {
  return {OrDefault(prompt, kPinDefaultPrompt), {23, 35, 150, 25}, kLabelStyle, kPromptColor};
}

PromptLabel AccountPromptLabel(uint32_t color) {
  return {std::string(kAccountPrompt), {28, 38, 100, 25}, kLabelStyle, color};
}

PromptLabel CardPromptLabel(const CardPromptRequest& request) {
  // The two uses differ in default text, left edge and centring.
  if (request.kind == CardPromptKind::Notice) {
    return {OrDefault(request.prompt, kNoticeDefaultPrompt),
            {33, 55, 280, 25},
            kLabelStyle,
            kPromptColor};
  }
  return {OrDefault(request.prompt, kReinsertDefaultPrompt),
          {15, 55, 280, 25},
          kLabelStyle | label_style::kCenter,
          kPromptColor};
}

}  // namespace kolvane::dialogs
