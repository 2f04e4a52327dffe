#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/wipe.h"
#include "component/login_session.h"
#include "component/vorn.h"
#include "security/session_crypto.h"

namespace kolvane {

// One run of Login, GenerateTAC or Transact. It owns what the run works on: its card session,
// its prompts, the session key it checked, its result code and the properties it leaves. The
// object hands it the login session and the properties it starts from, and takes back what the
// run leaves of both.
class Operation {
 public:
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  int32_t ErrCode() const { return m_errCode; }
  TransactionProperties TakeProperties() { return std::move(m_properties); }
  std::optional<LoginSession> TakeLogin() { return std::exchange(m_login, std::nullopt); }

 protected:
  Operation(const ComponentEnvironment& env, const platform::Bank& bank, const int32_t& fontColor,
            int32_t errCode, TransactionProperties properties, std::optional<LoginSession> login);
  ~Operation() = default;

  // Reports the result: the error code, plReturn, S_OK.
  HRESULT Report(ResultCode result, int32_t* plReturn);
  // 8-bit text of a page argument.
  std::string PageText(const Bstr& text) const;
  // The card procedures on `session`'s context and connection.
  cardholder::CardProcedures Procedures(const card::CardSession& session) const;

  // The first check of Login and GenerateTAC; a value is what the method returns at once.
  // Keeps the checked key in m_sessionKey.
  std::optional<HRESULT> AcceptSessionKey(const Bstr& bsSessionKey, int32_t* plReturn);
  // Closes the login session, then establishes `session`'s context.
  std::optional<HRESULT> OpenContext(card::CardSession& session, int32_t* plReturn);
  // Lets the card go and runs the re-insert prompt, which connects `session` again; raises
  // RC_READER_CANCELLED unless OK.
  static void ReinsertCard(cardholder::ReinsertCardDialog& prompt, card::CardSession& session,
                           const std::string& readerName);

  // The first check of GenerateTAC and Transact; a value is what the method returns at once.
  std::optional<HRESULT> CheckProcessingCodes(const Bstr& bsPCode1, const Bstr& bsPCode2,
                                              int32_t* plReturn);
  // Steps shared by GenerateTAC and Transact; each raises its result code.
  std::string CheckGenTacText(const Bstr& bsGenTAC) const;
  void ReadAccounts(const cardholder::CardProcedures& procedures, card::AccountList& accounts);
  void ChooseProcessingCode(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsToBankNo,
                            std::string& genTac);
  std::string ConfirmTransaction(const cardholder::CardProcedures& procedures,
                                 const card::AccountList& accounts, const std::string& genTac,
                                 const Bstr& bsUserConirmData) const;
  // The TAC command, and its items encrypted under `sessionKey` (none: no usable key).
  void GenerateTacWithCard(const cardholder::CardProcedures& procedures, std::string& genTac,
                           const std::string& account, const Bstr& bsPCode1, const Bstr& bsPCode2,
                           const security::SessionKeyBytes* sessionKey);

  const ComponentEnvironment& m_env;
  // The bank whose page holds the object: its master key is the one the run's keys use.
  const platform::Bank& m_bank;
  // The object's: a page may set it while one of the run's dialogs is up.
  const int32_t& m_fontColor;
  int32_t m_errCode;
  TransactionProperties m_properties;
  // The object's login session while this run holds it; what is left of it goes back.
  std::optional<LoginSession> m_login;
  // The key this run's own check gave.
  std::optional<security::SessionKeyBytes> m_sessionKey;
};

class LoginOperation : public Operation {
 public:
  LoginOperation(const ComponentEnvironment& env, const platform::Bank& bank,
                 const int32_t& fontColor, int32_t errCode, std::optional<LoginSession> login);
  ~LoginOperation() { base::Wipe(m_keyText); }
  HRESULT Run(const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn);
  // The key text this Login accepted, for the Transact after it; empty when none.
  std::string TakeKeyText() { return std::move(m_keyText); }

 private:
  cardholder::ReinsertCardDialog m_prompt;
  std::string m_keyText;
};

class GenerateTacOperation : public Operation {
 public:
  GenerateTacOperation(const ComponentEnvironment& env, const platform::Bank& bank,
                       const int32_t& fontColor, int32_t errCode,
                       std::optional<LoginSession> login);
  HRESULT Run(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
              const Bstr& bsUserConirmData, const Bstr& bsToBankNo, const Bstr& bsSessionKey,
              bool bCheckCard, int32_t* plReturn);

 private:
  // Declared first, so that it goes last: its thread may still be ending after the session.
  cardholder::CardNoticeDialog m_notice;
  // This call's own context and connection, closed before the result is reported.
  std::optional<card::CardSession> m_session;
};

class TransactOperation : public Operation {
 public:
  // `loginKeyText` is the key text the object's last Login accepted.
  TransactOperation(const ComponentEnvironment& env, const platform::Bank& bank,
                    const int32_t& fontColor, int32_t errCode, TransactionProperties properties,
                    std::optional<LoginSession> login, const std::string& loginKeyText);
  HRESULT Run(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
              const Bstr& bsUserConirmData, const Bstr& bsToBankNo, const Bstr& bsSessionKey,
              bool bCheckCard, int32_t* plReturn);

 private:
  cardholder::ReinsertCardDialog m_prompt;
  const std::string& m_loginKeyText;
};

}  // namespace kolvane
