#include "component/operation.h"
#include "component/operation_sequence.h"

namespace kolvane {

GenerateTacOperation::GenerateTacOperation(const ComponentEnvironment& env,
                                           const platform::Bank& bank, const int32_t& fontColor,
                                           int32_t errCode, std::optional<LoginSession> login)
    : Operation(env, bank, fontColor, errCode, {}, std::move(login)), m_notice(env.dialogs) {}

HRESULT GenerateTacOperation::Run(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
                                  const Bstr& bsUserConirmData, const Bstr& bsToBankNo,
                                  const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  if (auto early = CheckProcessingCodes(bsPCode1, bsPCode2, plReturn)) return *early;
  if (auto early = AcceptSessionKey(bsSessionKey, plReturn)) return *early;

  card::CardSession& session = m_session.emplace();
  if (auto early = OpenContext(session, plReturn)) return *early;
  ResultCode result = RunCardSequence([&] {
    std::string genTac = CheckGenTacText(bsGenTAC);
    auto procedures = Procedures(session);
    // The name stays local: the login session's reader is not this call's.
    const std::string readerName = procedures.ChooseReader();
    if (readerName.empty()) Raise(RC_READER_CANCELLED);
    // Whether the notice's thread runs: the wait starts it once and forgets it when done.
    base::StoppableThread* noticeThread = nullptr;
    if (ResultCode rc = cardholder::WaitForCard(session.context, readerName, bCheckCard, m_notice,
                                                noticeThread, session.card, session.protocol);
        rc != RC_OK)
      Raise(rc);
    if (!procedures.Commands().SelectApplication().Succeeded()) Raise(RC_SELECT_MF_FAILED);
    if (ResultCode rc = procedures.RunPinVerification(); rc != RC_OK) Raise(rc);
    card::AccountList accounts;
    ReadAccounts(procedures, accounts);
    ChooseProcessingCode(bsPCode1, bsPCode2, bsToBankNo, genTac);
    std::string account = ConfirmTransaction(procedures, accounts, genTac, bsUserConirmData);
    if (ResultCode rc = procedures.RunPinVerification(cardholder::kSecondPinPrompt); rc != RC_OK)
      Raise(rc);
    GenerateTacWithCard(procedures, genTac, account, bsPCode1, bsPCode2,
                        m_sessionKey ? &*m_sessionKey : nullptr);
  });
  // This call's own context and connection close before the result is reported.
  m_session.reset();
  HRESULT hr = Report(result, plReturn);
  m_notice.Join();
  return hr;
}

}  // namespace kolvane
