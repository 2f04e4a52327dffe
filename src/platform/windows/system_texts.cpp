#include "platform/system_texts.h"

#include "platform/windows/scoped_local_memory.h"
#include "platform/windows/win32.h"

namespace kolvane::platform {
namespace {

// FormatMessageA from the system's table in the user's default language, widened as it is.
class SystemMessageTexts final : public SystemTexts {
 public:
  std::u16string Message(uint32_t code) const override {
    windows::ScopedLocalText allocated;
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<char*>(allocated.Out()), 0, nullptr);
    const char* buffer = allocated.Get();
    std::u16string text;
    if (n > 0 && buffer != nullptr) {
      int w = MultiByteToWideChar(CP_ACP, 0, buffer, static_cast<int>(n), nullptr, 0);
      if (w > 0) {
        text.resize(static_cast<size_t>(w));
        MultiByteToWideChar(CP_ACP, 0, buffer, static_cast<int>(n),
                            reinterpret_cast<wchar_t*>(text.data()), w);
      }
    }
    return text;
  }
};

}  // namespace

std::unique_ptr<SystemTexts> MakeSystemTexts() { return std::make_unique<SystemMessageTexts>(); }

}  // namespace kolvane::platform
