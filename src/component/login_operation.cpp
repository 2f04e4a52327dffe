#include <utility>

#include "component/operation.h"
#include "component/operation_sequence.h"

namespace kolvane {

LoginOperation::LoginOperation(const ComponentEnvironment& env, const platform::Bank& bank,
                               const int32_t& fontColor, int32_t errCode,
                               std::optional<LoginSession> login)
    : Operation(env, bank, fontColor, errCode, {}, std::move(login)), m_prompt(env.dialogs) {}

HRESULT LoginOperation::Run(const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  // A session still open no longer identifies a card; its handles stay until the new context.
  if (m_login) m_login->record.clear();

  if (auto early = AcceptSessionKey(bsSessionKey, plReturn)) return *early;
  m_keyText = PageText(bsSessionKey);
  card::CardSession opened;
  if (auto early = OpenContext(opened, plReturn)) return *early;
  // Whatever happens from here on, the session stays on the object for Transact, with the key
  // this Login checked.
  LoginSession& login = m_login.emplace();
  login.session = std::move(opened);
  login.key = std::exchange(m_sessionKey, std::nullopt);

  ResultCode result = RunCardSequence([&] {
    auto procedures = Procedures(login.session);
    const std::string readerName = procedures.ChooseReader();
    if (readerName.empty()) Raise(RC_READER_CANCELLED);
    login.readerName = readerName;
    uint32_t rv =
        login.session.Connect(readerName, bCheckCard ? SCARD_SHARE_SHARED : SCARD_SHARE_EXCLUSIVE);
    if (rv != 0 || bCheckCard) {
      if (rv != 0) m_prompt.SetPrompt(cardholder::kInsertPrompt);
      ReinsertCard(m_prompt, login.session, readerName);
    }
    if (!procedures.Commands().SelectApplication().Succeeded()) Raise(RC_SELECT_MF_FAILED);
    if (ResultCode rc = procedures.RunPinVerification(); rc != RC_OK) Raise(rc);
    login.record = procedures.ReadLoginRecord().text;
  });
  return Report(result, plReturn);
}

}  // namespace kolvane
