#include "component/operation_sequence.h"
#include "component/vorn.h"
#include "platform/last_error.h"
#include "security/session_key.h"

namespace kolvane {

HRESULT CVorn::Login(const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  cardholder::ReinsertCardDialog prompt(m_env.dialogs);

  EmptyTransactionProperties();
  // A session still open no longer identifies a card; its handles stay until the new context.
  if (m_login) m_login->record.clear();
  base::Wipe(m_strLoginSessionKey);

  if (auto early = AcceptSessionKey(bsSessionKey, plReturn)) return *early;
  m_strLoginSessionKey = PageText(bsSessionKey);
  card::CardSession opened;
  if (auto early = OpenContext(opened, plReturn)) return *early;
  // Whatever happens from here on, the session stays on the object for Transact.
  LoginSession& login = m_login.emplace();
  login.session = std::move(opened);

  ResultCode result = RunCardSequence([&] {
    auto procedures = Procedures(login.session);
    const std::string readerName = procedures.ChooseReader();
    if (readerName.empty()) Raise(RC_READER_CANCELLED);
    login.readerName = readerName;
    uint32_t rv =
        login.session.Connect(readerName, bCheckCard ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE);
    if (rv != 0 || bCheckCard) {
      if (rv != 0) prompt.SetPrompt(cardholder::kInsertPrompt);
      ReinsertCard(prompt, login.session, readerName);
    }
    if (!procedures.Commands().SelectApplication().Succeeded()) Raise(RC_SELECT_MF_FAILED);
    if (ResultCode rc = procedures.RunPinVerification(); rc != RC_OK) Raise(rc);
    login.record = procedures.ReadLoginRecord().text;
  });
  return Report(result, plReturn);
}

}  // namespace kolvane
