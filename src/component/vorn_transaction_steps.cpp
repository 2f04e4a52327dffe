// The steps GenerateTAC and Transact share: the GenTAC text, the account data, the processing
// code, the confirmation, and the TAC command with the encryption of its items.
#include <cstring>
#include <span>

#include "component/vorn.h"
#include "platform/last_error.h"
#include "platform/utf.h"
#include "security/session_crypto.h"
#include "security/session_key.h"
#include "transaction/confirmation.h"
#include "transaction/gentac.h"
#include "transaction/placeholder.h"

namespace kolvane {
namespace {

using transaction::kOutAcno;
using transaction::kPCode;
constexpr uint32_t kTacInputArea = 255;

bool IsBoth2568(const Bstr& a, const Bstr& b) { return a && b && *a == u"2568" && *b == u"2568"; }

std::string First3(const std::string& s) { return s.substr(0, 3); }

}  // namespace

std::optional<HRESULT> CVorn::AcceptSessionKey(const Bstr& bsSessionKey, int32_t* plReturn) {
  ResultCode keyCheck = security::CheckSessionKey(bsSessionKey, m_env.codePage,
                                                  m_env.settings.masterKey, m_sessionKey);
  m_lErrCode = static_cast<int32_t>(keyCheck);
  if (keyCheck == RC_OK) return std::nullopt;
  platform::SetLastError(keyCheck);
  return Report(keyCheck, plReturn);
}

std::optional<HRESULT> CVorn::OpenContext(card::CardSession& session, int32_t* plReturn) {
  // A session this object still holds is closed before anything new is opened: left open, its
  // exclusive connection would keep the card from every later connect.
  CloseLoginSession();
  if (!m_env.binding.Load(m_env.settings.pcscLibrary))
    return Report(platform::GetLastError(), plReturn);
  uint32_t rv = session.context.Establish(m_env.binding.Library());
  if (rv == 0) return std::nullopt;
  m_lErrCode = static_cast<int32_t>(rv);
  return static_cast<HRESULT>(rv);
}

void CVorn::ReinsertCard(cardholder::ReinsertCardDialog& prompt, card::CardSession& session,
                         const std::string& readerName) {
  // The prompt's watcher waits for the card to leave and come back: this connection would hold
  // it.
  session.card.Close();
  if (prompt.DoModal(session.context, readerName, session.card, session.protocol) !=
      dialogs::DialogEnd::Ok)
    Raise(RC_READER_CANCELLED);
}

bool CVorn::ProcessingCodesValid(const Bstr& a, const Bstr& b) {
  // At least 3 UTF-16 characters each; an absent string counts as empty.
  return a && b && a->size() >= 3 && b->size() >= 3;
}

std::string CVorn::PageText(const Bstr& text) const {
  return text ? m_env.codePage.FromUtf16(*text) : std::string();
}

cardholder::CardProcedures CVorn::Procedures(const card::CardSession& session) const {
  return cardholder::CardProcedures(m_env.binding.Library(), session, m_env.dialogs, m_env.codePage,
                                    m_env.systemTexts);
}

CVorn::LoginSession CVorn::TakeLoginSession() {
  LoginSession taken;
  if (m_login) taken = std::move(*m_login);
  m_login.reset();
  return taken;
}

HRESULT CVorn::Report(ResultCode result, int32_t* plReturn) {
  m_lErrCode = static_cast<int32_t>(result);
  if (plReturn) *plReturn = static_cast<int32_t>(result);
  return S_OK;
}

void CVorn::EmptyTransactionProperties() {
  m_strPCode.clear();
  m_strIssuerBank.clear();
  m_strComment.clear();
  m_strOutAxno.clear();
  m_strTrancNo.clear();
  m_strTAC.clear();
  m_strTACMAC.clear();
}

std::string CVorn::CheckGenTacText(const Bstr& bsGenTAC) const {
  std::string genTac = PageText(bsGenTAC);
  if (!transaction::ContainsPlaceholder(genTac, kPCode, m_env.codePage)) Raise(RC_GENTAC_NO_PCODE);
  if (!transaction::ContainsPlaceholder(genTac, kOutAcno, m_env.codePage))
    Raise(RC_GENTAC_NO_OUTACNO);
  uint8_t input[kTacInputArea];
  uint32_t length = sizeof(input);
  if (!transaction::BuildTacInput(genTac, input, length, true, m_env.codePage))
    Raise(RC_GENTAC_FORMAT);
  return genTac;
}

void CVorn::ReadAccounts(const cardholder::CardProcedures& procedures,
                         card::AccountList& accounts) {
  if (procedures.ReadAccountData(accounts, m_strIssuerBank, m_strComment) != card::kSwSuccess) {
    // The procedure has shown a transmission failure already; the account step shows it once
    // more as its own.
    if (uint32_t error = platform::GetLastError(); error != 0)
      procedures.ShowNotice(procedures.SystemErrorText(error), dialogs::MessageIcon::Error);
    Raise(RC_ACCOUNT_READ_FAILED);
  }
}

void CVorn::ChooseProcessingCode(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsToBankNo,
                                 std::string& genTac) {
  const bool sameBank = First3(PageText(bsToBankNo)) == First3(m_strIssuerBank);
  m_strPCode = PageText(sameBank ? bsPCode1 : bsPCode2);
  if (transaction::ReplacePlaceholder(genTac, kPCode, m_strPCode, m_env.codePage) == 0)
    Raise(RC_GENTAC_NO_PCODE);
}

std::string CVorn::ConfirmTransaction(const cardholder::CardProcedures& procedures,
                                      const card::AccountList& accounts, const std::string& genTac,
                                      const Bstr& bsUserConirmData) {
  transaction::ConfirmationContent content;
  content.m_crText = static_cast<uint32_t>(m_lFontColor);
  if (!transaction::SetConfirmationText(content, PageText(bsUserConirmData),
                                        First3(m_strIssuerBank), m_env.codePage))
    Raise(RC_USER_DATA_FAILED);
  if (!transaction::LoadTacFields(content.m_mapTacFields, genTac, m_env.codePage))
    Raise(RC_GENTAC_FORMAT);
  dialogs::ConfirmRequest request;
  for (const auto& a : accounts) request.accounts.push_back(procedures.ToDisplay(a));
  request.page = procedures.ToDisplay(transaction::RenderConfirmationPage(content));
  request.color = content.m_crText;
  auto chosen = m_env.dialogs.ConfirmTransaction(request);
  if (!chosen || *chosen >= accounts.size()) Raise(RC_CONFIRM_CANCELLED);
  return accounts[*chosen];
}

void CVorn::GenerateTacWithCard(const cardholder::CardProcedures& procedures, std::string& genTac,
                                const std::string& account, const Bstr& bsPCode1,
                                const Bstr& bsPCode2) {
  m_strOutAxno = account;
  if (transaction::ReplacePlaceholder(genTac, kOutAcno, m_strOutAxno, m_env.codePage) == 0)
    Raise(RC_GENTAC_NO_OUTACNO);
  base::SecretBytes<kTacInputArea> input;
  uint32_t length = input.size();
  const bool trim = !IsBoth2568(bsPCode1, bsPCode2);
  if (!transaction::BuildTacInput(genTac, input.data(), length, trim, m_env.codePage))
    Raise(RC_GENTAC_FORMAT);
  // The area holds 255 bytes, the TAC command carries at most 248: longer input is an unusable
  // text, refused before the card sees any of it.
  if (length > card::kMaxTacInput) Raise(RC_GENTAC_FORMAT);

  const card::ResponseApdu response = procedures.Commands().GenerateTac({input.data(), length});
  if (!response.Succeeded()) {
    procedures.ShowLastErrorBox();
    Raise(RC_TAC_FAILED);
  }

  // A transaction is its serial number and its TAC: a response without both of them (or whose
  // item lengths run past its data) is no TAC, and no part of it is passed on.
  card::TacResponse items = card::ReadTacResponse(response.Data());
  if (!items.wellFormed || !items.hasSerialNumber || !items.hasTac) Raise(RC_TAC_FAILED);
  const auto& key = m_env.settings.masterKey;
  // The three results are set together, so that a failed encryption leaves all of them empty.
  std::string trancNo, tac, tacMac;
  auto encrypt = [&](bool withIv, uint32_t mode, std::span<const uint8_t> item, std::string& out) {
    ResultCode rc = security::EncryptToHex(
        withIv, mode, item.data(), static_cast<uint32_t>(item.size()), out, key, m_sessionKey);
    m_lErrCode = static_cast<int32_t>(rc);
    if (rc != RC_OK) Raise(rc);
  };
  encrypt(true, security::CRYPT_MODE_CBC, items.serialNumber, trancNo);
  encrypt(true, security::CRYPT_MODE_CBC, items.tac, tac);
  encrypt(false, security::CRYPT_MODE_ECB, items.tac, tacMac);
  m_strTrancNo = std::move(trancNo);
  m_strTAC = std::move(tac);
  m_strTACMAC = std::move(tacMac);
}

}  // namespace kolvane
