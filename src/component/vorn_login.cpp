#include "component/operation_sequence.h"
#include "component/vorn.h"
#include "platform/last_error.h"
#include "security/session_key.h"

namespace kolvane {

HRESULT CVorn::Login(const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  card::ReinsertCardDialog prompt(m_env.dialogs);
  std::string readerName;

  EmptyTransactionProperties();
  m_strLoginRecord.clear();
  platform::Wipe(m_strLoginSessionKey);

  ResultCode keyCheck =
      security::CheckSessionKey(bsSessionKey, m_env.codePage, m_env.settings.masterKey);
  m_lErrCode = static_cast<int32_t>(keyCheck);
  if (keyCheck != RC_OK) {
    platform::SetLastError(keyCheck);
    return Report(keyCheck, plReturn);
  }
  m_strLoginSessionKey = PageText(bsSessionKey);
  if (!m_env.binding.Load(m_env.settings.pcscLibrary))
    return Report(platform::GetLastError(), plReturn);
  // A session left by an earlier Login is dropped without being closed.
  m_hContext = 0;
  m_hCard = 0;
  m_bLoginSessionOpen = false;
  if (uint32_t rv =
          m_env.binding.EstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_hContext);
      rv != 0) {
    m_lErrCode = static_cast<int32_t>(rv);
    return static_cast<HRESULT>(rv);
  }
  m_bLoginSessionOpen = true;

  ResultCode result = RunCardSequence(
      [&] {
        auto procedures = Procedures();
        readerName = procedures.ChooseReader();
        if (readerName.empty()) Raise(RC_READER_CANCELLED);
        m_strReaderName = readerName;
        uint32_t rv = m_env.binding.Connect(
            m_hContext, readerName.c_str(), bCheckCard ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE,
            card::kPreferredProtocols, &m_hCard, &m_dwActiveProtocol);
        if (rv != 0 || bCheckCard) {
          if (rv != 0) prompt.SetPrompt(card::kInsertPrompt);
          m_env.binding.Disconnect(m_hCard, SCARD_LEAVE_CARD);
          m_hCard = 0;
          prompt.m_pContext = &m_hContext;
          prompt.m_pReaderName = &readerName;
          prompt.m_pCard = &m_hCard;
          prompt.m_pProtocol = &m_dwActiveProtocol;
          prompt.m_pBinding = &m_env.binding;
          if (prompt.DoModal() != dialogs::DialogEnd::Ok) Raise(RC_READER_CANCELLED);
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
