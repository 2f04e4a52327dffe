#include "platform/system_texts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix/system_message_table.h"
#include "platform/utf.h"

namespace kolvane::platform {
namespace {

class TableSystemTexts final : public SystemTexts {
 public:
  explicit TableSystemTexts(bool chinese) : m_chinese(chinese) {}
  std::u16string Message(uint32_t code) const override {
    for (const auto& e : SystemMessageTable()) {
      if (e.code == code) return Utf8ToUtf16(m_chinese ? e.chinese : e.english);
    }
    return {};
  }

 private:
  bool m_chinese;
};

}  // namespace

bool UserLocaleIsTraditionalChinese() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return std::strncmp(v, "zh_TW", 5) == 0;
  }
  return false;
}

std::unique_ptr<SystemTexts> MakeSystemTexts() {
  return MakeSystemTexts(UserLocaleIsTraditionalChinese());
}

std::unique_ptr<SystemTexts> MakeSystemTexts(bool traditionalChinese) {
  return std::make_unique<TableSystemTexts>(traditionalChinese);
}

}  // namespace kolvane::platform
