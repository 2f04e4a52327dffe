#include "component/vorn.h"

#include "card/library_digest.h"
#include "component/error_messages.h"
#include "component/operation.h"
#include "platform/last_error.h"

namespace kolvane {

CVorn::CVorn(const ComponentEnvironment& env, const platform::Bank& bank)
    : m_env(env), m_bank(&bank) {}

// The login session, if any, closes with its member.
CVorn::~CVorn() { base::Wipe(m_strLoginSessionKey); }

template <typename Finished>
void CVorn::TakeResults(Finished& operation) {
  m_lErrCode = operation.ErrCode();
  m_properties = operation.TakeProperties();
  m_login = operation.TakeLogin();
}

HRESULT CVorn::Login(const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  base::Wipe(m_strLoginSessionKey);
  // The properties are empty from the start, as the run leaves them until its end.
  m_properties = {};
  LoginOperation login(m_env, *m_bank, m_lFontColor, m_lErrCode,
                       std::exchange(m_login, std::nullopt));
  HRESULT hr = login.Run(bsSessionKey, bCheckCard, plReturn);
  TakeResults(login);
  m_strLoginSessionKey = login.TakeKeyText();
  return hr;
}

HRESULT CVorn::GenerateTAC(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
                           const Bstr& bsUserConirmData, const Bstr& bsToBankNo,
                           const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  m_properties = {};
  GenerateTacOperation generate(m_env, *m_bank, m_lFontColor, m_lErrCode,
                                std::exchange(m_login, std::nullopt));
  HRESULT hr = generate.Run(bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo,
                            bsSessionKey, bCheckCard, plReturn);
  TakeResults(generate);
  return hr;
}

HRESULT CVorn::Transact(const Bstr& bsPCode1, const Bstr& bsPCode2, const Bstr& bsGenTAC,
                        const Bstr& bsUserConirmData, const Bstr& bsToBankNo,
                        const Bstr& bsSessionKey, bool bCheckCard, int32_t* plReturn) {
  TransactOperation transact(m_env, *m_bank, m_lFontColor, m_lErrCode, m_properties,
                             std::exchange(m_login, std::nullopt), m_strLoginSessionKey);
  HRESULT hr = transact.Run(bsPCode1, bsPCode2, bsGenTAC, bsUserConirmData, bsToBankNo,
                            bsSessionKey, bCheckCard, plReturn);
  TakeResults(transact);
  return hr;
}

std::u16string CVorn::Text(const std::string& member) const {
  return m_env.codePage.ToUtf16(member);
}

HRESULT CVorn::get_Issuer(std::u16string* pVal) const {
  *pVal = Text(m_properties.issuerBank.substr(0, 3) + "00000");
  return S_OK;
}
HRESULT CVorn::get_Comment(std::u16string* pVal) const {
  *pVal = Text(m_properties.comment);
  return S_OK;
}
HRESULT CVorn::get_OutAxno(std::u16string* pVal) const {
  *pVal = Text(m_properties.outAxno);
  return S_OK;
}
HRESULT CVorn::get_TrancNo(std::u16string* pVal) const {
  *pVal = Text(m_properties.trancNo);
  return S_OK;
}
HRESULT CVorn::get_TAC(std::u16string* pVal) const {
  *pVal = Text(m_properties.tac);
  return S_OK;
}
HRESULT CVorn::get_TACMAC(std::u16string* pVal) const {
  *pVal = Text(m_properties.tacMac);
  return S_OK;
}
HRESULT CVorn::get_PCode(std::u16string* pVal) const {
  *pVal = Text(m_properties.pCode);
  return S_OK;
}
HRESULT CVorn::get_ErrCode(int32_t* pVal) const {
  *pVal = m_lErrCode;
  return S_OK;
}

HRESULT CVorn::GetErrMsg(int32_t ErrCode, std::u16string* pbsErrMsg) {
  const auto code = static_cast<uint32_t>(ErrCode);
  std::u16string text = ComponentErrorMessage(code);
  *pbsErrMsg = text.empty() ? m_env.systemTexts.Message(code) : text;
  return S_OK;
}

HRESULT CVorn::get_FontColor(int32_t* pVal) const {
  *pVal = m_lFontColor;
  return S_OK;
}
HRESULT CVorn::put_FontColor(int32_t newVal) {
  m_lFontColor = newVal;
  return S_OK;
}

// A failed digest still returns S_OK, with an empty value, a false flag and the error in ErrCode;
// success leaves ErrCode untouched.
HRESULT CVorn::DigestWinSCard(Variant* pvValue, bool* pvbRetval) {
  if (pvValue == nullptr || pvbRetval == nullptr) {
    m_lErrCode = static_cast<int32_t>(platform::kErrorInvalidParameter);
    platform::SetLastError(platform::kErrorInvalidParameter);
    return S_FALSE;
  }
  *pvValue = Variant{};
  *pvbRetval = false;
  card::LibraryDigest digest = card::DigestLibraryFile(m_env.settings.pcscLibrary);
  if (!digest.ok) {
    m_lErrCode = static_cast<int32_t>(digest.error);
    return S_OK;
  }
  pvValue->empty = false;
  pvValue->text.assign(digest.hex.begin(), digest.hex.end());
  *pvbRetval = true;
  return S_OK;
}

}  // namespace kolvane
