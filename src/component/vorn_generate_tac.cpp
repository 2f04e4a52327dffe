#include "component/operation_sequence.h"
#include "component/vorn.h"
#include "platform/last_error.h"
#include "security/session_key.h"

namespace kolvane {
HRESULT CVorn::GenerateTAC(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
                           const Bstr& bsUserConirmData, const Bstr& bsToBankNo,
                           const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  cardholder::CardNoticeDialog notice(m_env.dialogs);
  std::string readerName;

  EmptyTransactionProperties();
  if (!ProcessingCodesValid(bsPCode1, bsPCode2)) {
    platform::SetLastError(RC_PCODE_LENGTH);
    return Report(RC_PCODE_LENGTH, plReturn);
  }
  if (auto early = AcceptSessionKey(bsSessionKey, plReturn)) return *early;
  if (auto early = OpenContext(plReturn)) return *early;

  ResultCode result = RunCardSequence(
      [&] {
        std::string genTac = CheckGenTacText(bsGenTAC);
        auto procedures = Procedures();
        readerName = procedures.ChooseReader();
        if (readerName.empty()) Raise(RC_READER_CANCELLED);
        m_pPromptDialog = &notice;
        if (ResultCode rc = cardholder::WaitForCard(m_hContext, readerName, bCheckCard, notice,
                                                    m_pPromptThread, m_hCard, m_dwActiveProtocol);
            rc != RC_OK)
          Raise(rc);
        uint8_t fci[card::kResponseAreaSize] = {};
        if (procedures.Commands().SelectApplication(fci, nullptr) != card::kSwSuccess)
          Raise(RC_SELECT_MF_FAILED);
        if (ResultCode rc = procedures.RunPinVerification(); rc != RC_OK) Raise(rc);
        card::AccountList accounts;
        ReadAccounts(accounts);
        ChooseProcessingCode(bsPCode1, bsPCode2, bsToBankNo, genTac);
        std::string account = ConfirmTransaction(accounts, genTac, bsUserConirmData);
        if (ResultCode rc = procedures.RunPinVerification(cardholder::kSecondPinPrompt);
            rc != RC_OK)
          Raise(rc);
        GenerateTacWithCard(genTac, account, bsPCode1, bsPCode2);
      },
      [&] {
        m_hCard.Close();
        m_hContext.Close();
        m_pPromptThread = nullptr;
      });
  HRESULT hr = Report(result, plReturn);
  notice.Join();
  m_pPromptDialog = nullptr;
  return hr;
}

}  // namespace kolvane
