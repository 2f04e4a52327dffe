#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/result_code.h"
#include "card/pcsc_handles.h"
#include "card/winscard_binding.h"
#include "cardholder/card_procedures.h"
#include "cardholder/card_prompts.h"
#include "component/login_session.h"
#include "component/vorn_members.h"
#include "dialogs/dialog_runner.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "platform/system_texts.h"

namespace kolvane {

using HRESULT = int32_t;
#if !defined(S_OK)
// Where the system's headers came first, their own S_OK and S_FALSE (the same values) stand.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
#endif

// A BSTR argument: nullopt stands for an absent (null) string.
using Bstr = std::optional<std::u16string>;

// The [out] VARIANT of DigestWinSCard: VT_EMPTY, or VT_BSTR holding `text`.
struct Variant {
  bool empty = true;
  std::u16string text;
};

// What the object reaches the platform through.
struct ComponentEnvironment {
  const platform::CodePage& codePage;
  const platform::SystemTexts& systemTexts;
  const platform::Settings& settings;
  dialogs::DialogRunner& dialogs;
  card::WinSCardBinding& binding;
};

// The automation object a bank's page creates and scripts (the members of IVorn).
class CVorn {
 public:
  // `bank`: the bank whose page made the object; its master key is the object's.
  CVorn(const ComponentEnvironment& env, const platform::Bank& bank);
  ~CVorn();
  CVorn(const CVorn&) = delete;
  CVorn& operator=(const CVorn&) = delete;

  // IVorn's members, declared from the IDL.
  KOLVANE_CVORN_MEMBERS

  // Closes the connection and context that a Login left open, if any: the host calls it when the
  // page releases the object or goes away; a new context of the object closes it first.
  void CloseLoginSession() { m_login.reset(); }

  // The bank whose page holds the object, for an object that learns its page only after it was
  // made (a COM object, from its site).
  void SetBank(const platform::Bank& bank) { m_bank = &bank; }

 private:
  std::u16string Text(const std::string& member) const;
  // Takes what an operation leaves: its result code, its properties and the login session.
  template <typename Finished>
  void TakeResults(Finished& operation);

  const ComponentEnvironment m_env;
  const platform::Bank* m_bank;

  int32_t m_lFontColor = 0x000066FF;
  int32_t m_lErrCode = 0;
  TransactionProperties m_properties;
  // The key text that Login accepted. It outlives the login session: a Transact with it after
  // the session's close fails at the card, not at the key.
  std::string m_strLoginSessionKey;
  // Each handle in it is closed through the library it came from, which stays loaded until
  // then; the connection goes first.
  std::optional<LoginSession> m_login;
};

}  // namespace kolvane
