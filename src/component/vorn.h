#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <thread>

#include "base/result_code.h"
#include "card/pcsc_handles.h"
#include "card/winscard_binding.h"
#include "cardholder/card_procedures.h"
#include "cardholder/card_prompts.h"
#include "component/vorn_members.h"
#include "dialogs/dialog_runner.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "platform/system_texts.h"
#include "security/session_key_store.h"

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
  explicit CVorn(const ComponentEnvironment& env);
  ~CVorn();
  CVorn(const CVorn&) = delete;
  CVorn& operator=(const CVorn&) = delete;

  // IVorn's members, declared from the IDL.
  KOLVANE_CVORN_MEMBERS

  // Closes the connection and context that a Login left open, if any: the host calls it when the
  // page releases the object or goes away; a new context of the object closes it first.
  void CloseLoginSession() { m_login.reset(); }

 private:
  // What a Login leaves open on the object for the Transact after it. Its handles close when
  // it goes: at the end of that Transact, at the next context of this object, or at the
  // object's release.
  struct LoginSession {
    card::CardSession session;  // `m_hContext`, `m_hCard`, `m_dwActiveProtocol`
    std::string readerName;     // `m_strReaderName`
    std::string record;         // `m_strLoginRecord`: the identity of the logged-in card
  };

  std::u16string Text(const std::string& member) const;

  // The card procedures on `session`'s context and connection.
  cardholder::CardProcedures Procedures(const card::CardSession& session) const;
  // Takes the login session off the object, for the operation that ends it; an empty one
  // (nothing open, no reader, no record) when there is none.
  LoginSession TakeLoginSession();
  // Reports an operation's result: ErrCode, plReturn, S_OK.
  HRESULT Report(ResultCode result, int32_t* plReturn);
  // Empties the property strings an operation starts without.
  void EmptyTransactionProperties();
  // 8-bit text of a page argument.
  std::string PageText(const Bstr& text) const;

  // The first checks of Login and GenerateTAC; a value is what the method returns at once.
  std::optional<HRESULT> AcceptSessionKey(const Bstr& bsSessionKey, int32_t* plReturn);
  // Closes the login session, then establishes `session`'s context.
  std::optional<HRESULT> OpenContext(card::CardSession& session, int32_t* plReturn);
  // Lets the card go and runs the re-insert prompt, which connects `session` again; raises
  // RC_READER_CANCELLED unless OK.
  void ReinsertCard(cardholder::ReinsertCardDialog& prompt, card::CardSession& session,
                    const std::string& readerName);

  static bool ProcessingCodesValid(const Bstr& bsPCode1, const Bstr& bsPCode2);
  // Steps shared by GenerateTAC and Transact; each raises its result code.
  std::string CheckGenTacText(const Bstr& bsGenTAC) const;
  void ReadAccounts(const cardholder::CardProcedures& procedures, card::AccountList& accounts);
  void ChooseProcessingCode(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsToBankNo,
                            std::string& genTac);
  std::string ConfirmTransaction(const cardholder::CardProcedures& procedures,
                                 const card::AccountList& accounts, const std::string& genTac,
                                 const Bstr& bsUserConirmData);
  void GenerateTacWithCard(const cardholder::CardProcedures& procedures, std::string& genTac,
                           const std::string& account, const Bstr& bsPCode1, const Bstr& bsPCode2);

  const ComponentEnvironment m_env;

  int32_t m_lFontColor = 0x000066FF;
  int32_t m_lErrCode = 0;
  std::string m_strPCode;
  std::string m_strIssuerBank;
  std::string m_strComment;
  std::string m_strOutAxno;
  std::string m_strTrancNo;
  std::string m_strTAC;
  std::string m_strTACMAC;
  // The key text that Login accepted. It outlives the login session: a Transact with it after
  // the session's close fails at the card, not at the key.
  std::string m_strLoginSessionKey;
  // The session key this object's last check left, which its results are encrypted under;
  // another object's check never touches it.
  security::SessionKeyStore m_sessionKey;
  // Each handle in it is closed through the library it came from, which stays loaded until
  // then; the connection goes first.
  std::optional<LoginSession> m_login;
  // The card notice thread of a running GenerateTAC and its dialog; both owned by that call.
  base::StoppableThread* m_pPromptThread = nullptr;
  cardholder::CardNoticeDialog* m_pPromptDialog = nullptr;
};

}  // namespace kolvane
