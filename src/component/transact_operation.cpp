#include "component/operation.h"
#include "component/operation_sequence.h"

namespace kolvane {

TransactOperation::TransactOperation(const ComponentEnvironment& env, const platform::Bank& bank,
                                     const int32_t& fontColor, int32_t errCode,
                                     TransactionProperties properties,
                                     std::optional<LoginSession> login,
                                     const std::string& loginKeyText)
    : Operation(env, bank, fontColor, errCode, std::move(properties), std::move(login)),
      m_prompt(env.dialogs),
      m_loginKeyText(loginKeyText) {}

HRESULT TransactOperation::Run(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
                               const Bstr& bsUserConirmData, const Bstr& bsToBankNo,
                               const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  if (auto early = CheckProcessingCodes(bsPCode1, bsPCode2, plReturn)) return *early;

  ResultCode result = RC_OK;
  {
    // Whatever the outcome, this call ends the login session: its handles close at the end of
    // this block. Without one it works on an empty session (nothing open, no reader, no record).
    LoginSession login = m_login ? std::move(*m_login) : LoginSession{};
    m_login.reset();
    result = RunCardSequence([&] {
      if (PageText(bsSessionKey) != m_loginKeyText) Raise(RC_NOT_LOGIN_SESSION);
      std::string genTac = CheckGenTacText(bsGenTAC);
      auto procedures = Procedures(login.session);

      const cardholder::CardProcedures::LoginRecord record = procedures.ReadLoginRecord();
      if (!record.read) {
        // A transmission failure reports the library's code; a card that refuses the file
        // cannot show that it is the login's card.
        Raise(record.error != 0 ? record.error : RC_NOT_LOGIN_CARD);
      }
      if (record.text != login.record) Raise(RC_NOT_LOGIN_CARD);

      card::AccountList accounts;
      ReadAccounts(procedures, accounts);
      ChooseProcessingCode(bsPCode1, bsPCode2, bsToBankNo, genTac);
      std::string account = ConfirmTransaction(procedures, accounts, genTac, bsUserConirmData);
      if (bCheckCard) ReinsertCard(m_prompt, login.session, login.readerName);
      if (!procedures.Commands().SelectApplication().Succeeded()) Raise(RC_SELECT_MF_FAILED);
      if (ResultCode rc = procedures.RunPinVerification(cardholder::kSecondPinPrompt); rc != RC_OK)
        Raise(rc);
      GenerateTacWithCard(procedures, genTac, account, bsPCode1, bsPCode2,
                          login.key ? &*login.key : nullptr);
    });
  }
  return Report(result, plReturn);
}

}  // namespace kolvane
