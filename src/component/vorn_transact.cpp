#include "component/operation_sequence.h"
#include "component/vorn.h"
#include "platform/last_error.h"

namespace kolvane {

HRESULT CVorn::Transact(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
                        const Bstr& bsUserConirmData, const Bstr& bsToBankNo,
                        const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  cardholder::ReinsertCardDialog prompt(m_env.dialogs);

  if (!ProcessingCodesValid(bsPCode1, bsPCode2)) {
    platform::SetLastError(RC_PCODE_LENGTH);
    return Report(RC_PCODE_LENGTH, plReturn);
  }

  ResultCode result = RunCardSequence(
      [&] {
        if (PageText(bsSessionKey) != m_strLoginSessionKey) Raise(RC_NOT_LOGIN_SESSION);
        std::string genTac = CheckGenTacText(bsGenTAC);
        auto procedures = Procedures();

        card::StatusWord select = 0, read = 0;
        std::string record = procedures.ReadLoginRecord(&select, &read);
        if (select != card::kSwSuccess || read != card::kSwSuccess) {
          // A transmission failure reports the library's code; a card that refuses the file
          // cannot show that it is the login's card.
          uint32_t error = platform::GetLastError();
          Raise(error != 0 ? error : RC_NOT_LOGIN_CARD);
        }
        if (record != m_strLoginRecord) Raise(RC_NOT_LOGIN_CARD);

        card::AccountList accounts;
        ReadAccounts(accounts);
        ChooseProcessingCode(bsPCode1, bsPCode2, bsToBankNo, genTac);
        std::string account = ConfirmTransaction(accounts, genTac, bsUserConirmData);
        if (bCheckCard) {
          ReinsertCard(prompt, m_strReaderName);
        }
        uint8_t fci[card::kResponseAreaSize] = {};
        if (procedures.Commands().SelectApplication(fci, nullptr) != card::kSwSuccess)
          Raise(RC_SELECT_MF_FAILED);
        if (ResultCode rc = procedures.RunPinVerification(cardholder::kSecondPinPrompt);
            rc != RC_OK)
          Raise(rc);
        GenerateTacWithCard(genTac, account, bsPCode1, bsPCode2);
      },
      [&] { CloseLoginSession(); });
  return Report(result, plReturn);
}

}  // namespace kolvane
