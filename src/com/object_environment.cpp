#include "com/object_environment.h"

#include "card/winscard_binding.h"
#include "com/com_windows.h"
#include "com/object_dialogs.h"

namespace kolvane::com {
namespace {

platform::Settings ReadSettings() {
  platform::Settings settings;
  std::string error;
  // On Windows a malformed value is treated as absent and said on the debugger output.
  platform::LoadSettings(settings, error);
  return settings;
}

std::unique_ptr<platform::CodePage> ThreadCodePage(int number) {
  auto codePage = platform::MakeCodePage(number);
  return codePage ? std::move(codePage) : platform::MakeCodePage(static_cast<int>(GetACP()));
}

}  // namespace

ObjectEnvironment::ObjectEnvironment()
    : m_settings(ReadSettings()),
      m_codePage(ThreadCodePage(m_settings.codePage)),
      m_systemTexts(platform::MakeSystemTexts()),
      m_dialogs(MakeObjectDialogs()),
      m_component{*m_codePage, *m_systemTexts, m_settings, *m_dialogs,
                  card::WinSCardBinding::Process()} {}

}  // namespace kolvane::com
