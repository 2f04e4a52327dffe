#pragma once
#include <memory>

#include "component/vorn.h"
#include "dialogs/dialog_runner.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "platform/system_texts.h"

namespace kolvane::com {

// What one object reaches the platform through: the settings as they stood when it was made,
// the calling thread's ANSI code page, the system's message table, its dialogs and the
// process-wide PC/SC binding.
class ObjectEnvironment {
 public:
  ObjectEnvironment();
  ObjectEnvironment(const ObjectEnvironment&) = delete;
  ObjectEnvironment& operator=(const ObjectEnvironment&) = delete;

  const ComponentEnvironment& Component() const { return m_component; }
  const platform::Settings& Settings() const { return m_settings; }

 private:
  platform::Settings m_settings;
  std::unique_ptr<platform::CodePage> m_codePage;
  std::unique_ptr<platform::SystemTexts> m_systemTexts;
  std::unique_ptr<dialogs::DialogRunner> m_dialogs;
  ComponentEnvironment m_component;
};

}  // namespace kolvane::com
