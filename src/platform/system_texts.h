#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace kolvane::platform {

// The system message table: the text of a Win32, PC/SC or CryptoAPI code as the platform gives
// it (ending in "\r\n"), or the empty text when the platform has none.
class SystemTexts {
 public:
  virtual ~SystemTexts() = default;
  virtual std::u16string Message(uint32_t code) const = 0;
};

// This machine's table: Traditional Chinese when the user's locale is zh_TW, English otherwise.
std::unique_ptr<SystemTexts> MakeSystemTexts();
// The same table in a fixed language, for tests and tools.
std::unique_ptr<SystemTexts> MakeSystemTexts(bool traditionalChinese);

// True when LC_ALL, LC_MESSAGES or LANG (the first that is set) names zh_TW.
bool UserLocaleIsTraditionalChinese();

}  // namespace kolvane::platform
