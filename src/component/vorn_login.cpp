#include "component/operation_sequence.h"
#include "component/vorn.h"
#include "platform/last_error.h"
#include "security/session_key.h"

namespace kolvane {

HRESULT CVorn::Login(const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  cardholder::ReinsertCardDialog prompt(m_env.dialogs);
  std::string readerName;

  EmptyTransactionProperties();
  m_strLoginRecord.clear();
  base::Wipe(m_strLoginSessionKey);

  if (auto early = AcceptSessionKey(bsSessionKey, plReturn)) return *early;
  m_strLoginSessionKey = PageText(bsSessionKey);
  if (auto early = OpenContext(plReturn)) return *early;

  ResultCode result = RunCardSequence(
      [&] {
        auto procedures = Procedures();
        readerName = procedures.ChooseReader();
        if (readerName.empty()) Raise(RC_READER_CANCELLED);
        m_strReaderName = readerName;
        uint32_t rv = m_hCard.Connect(m_hContext, readerName,
                                      bCheckCard ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE,
                                      m_dwActiveProtocol);
        if (rv != 0 || bCheckCard) {
          if (rv != 0) prompt.SetPrompt(cardholder::kInsertPrompt);
          ReinsertCard(prompt, readerName);
        }
        uint8_t fci[card::kResponseAreaSize] = {};
        if (procedures.Commands().SelectApplication(fci, nullptr) != card::kSwSuccess)
          Raise(RC_SELECT_MF_FAILED);
        if (ResultCode rc = procedures.RunPinVerification(); rc != RC_OK) Raise(rc);
        m_strLoginRecord = procedures.ReadLoginRecord();
      },
      [] {});
  return Report(result, plReturn);
}

}  // namespace kolvane
