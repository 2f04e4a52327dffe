#include "component/error_messages.h"

#include "base/result_code.h"

namespace kolvane {
namespace {

struct Entry {
  ResultCode code;
  const char16_t* text;
};

// Codes without a text of their own (0x8011000D, 0x8011000E among them) are left to the system.
#define KOLVANE_MESSAGE_ENTRY(name, value, source, cancel, text, ...) {name, u"" text},
constexpr Entry kListed[] = {KOLVANE_COMPONENT_RESULT_CODES(KOLVANE_MESSAGE_ENTRY)};
#undef KOLVANE_MESSAGE_ENTRY

}  // namespace

std::u16string ComponentErrorMessage(uint32_t code) {
  for (const auto& entry : kListed)
    if (entry.code == code && entry.text[0] != u'\0') return entry.text;
  return {};
}

}  // namespace kolvane
