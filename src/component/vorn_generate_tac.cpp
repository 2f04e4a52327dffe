/*
 * Carries out a whole transaction in one call on a card connection of its own: argument checks,
 * reader choice, card, PIN, accounts, confirmation, second PIN, TAC. A failing step raises a code,
 * which skips the later steps and which RunCardSequence turns into the result. The connection is
 * closed before that result is reported.
 */
#include "component/operation_sequence.h"
#include "component/vorn.h"
#include "platform/last_error.h"
#include "security/session_key.h"

namespace kolvane {
HRESULT CVorn::GenerateTAC(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
                           const Bstr& bsUserConirmData, const Bstr& bsToBankNo,
                           const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  cardholder::CardNoticeDialog notice(m_env.dialogs);

  EmptyTransactionProperties();
  if (!ProcessingCodesValid(bsPCode1, bsPCode2)) {
    platform::SetLastError(RC_PCODE_LENGTH);
    return Report(RC_PCODE_LENGTH, plReturn);
  }
  if (auto early = AcceptSessionKey(bsSessionKey, plReturn)) return *early;

  ResultCode result = RC_OK;
  {
    // This call's own context and connection: both close at the end of this block.
    card::CardSession session;
    // Opening a context also closes the session an earlier Login left open.
    if (auto early = OpenContext(session, plReturn)) return *early;
    result = RunCardSequence([&] {
      // Comes first, so an unusable text is refused before a reader is chosen.
      std::string genTac = CheckGenTacText(bsGenTAC);
      auto procedures = Procedures(session);
      // The name stays local: the login session's reader is not this call's.
      const std::string readerName = procedures.ChooseReader();
      if (readerName.empty()) Raise(RC_READER_CANCELLED);
      m_pPromptDialog = &notice;
      if (ResultCode rc = cardholder::WaitForCard(session.context, readerName, bCheckCard, notice,
                                                  m_pPromptThread, session.card, session.protocol);
          rc != RC_OK)
        Raise(rc);
      if (!procedures.Commands().SelectApplication().Succeeded()) Raise(RC_SELECT_MF_FAILED);
      if (ResultCode rc = procedures.RunPinVerification(); rc != RC_OK) Raise(rc);
      card::AccountList accounts;
      ReadAccounts(procedures, accounts);
      // Needs the issuer bank that ReadAccounts has just stored: issuer "00400000" and target
      // "0041234" share "004" and take bsPCode1; a different prefix takes bsPCode2.
      ChooseProcessingCode(bsPCode1, bsPCode2, bsToBankNo, genTac);
      std::string account = ConfirmTransaction(procedures, accounts, genTac, bsUserConirmData);
      if (ResultCode rc = procedures.RunPinVerification(cardholder::kSecondPinPrompt); rc != RC_OK)
        Raise(rc);
      GenerateTacWithCard(procedures, genTac, account, bsPCode1, bsPCode2);
    });
  }
  m_pPromptThread = nullptr;
  HRESULT hr = Report(result, plReturn);
  notice.Join();
  // The dialog is a local of this call, so the member must not keep its address.
  m_pPromptDialog = nullptr;
  return hr;
}

}  // namespace kolvane
