#include "component/vorn.h"

#include "card/library_digest.h"
#include "component/error_messages.h"
#include "platform/last_error.h"

namespace kolvane {

CVorn::CVorn(const ComponentEnvironment& env, const platform::Bank& bank)
    : m_env(env), m_bank(&bank) {}

// The login session, if any, closes with its member.
CVorn::~CVorn() { base::Wipe(m_strLoginSessionKey); }

std::u16string CVorn::Text(const std::string& member) const {
  return m_env.codePage.ToUtf16(member);
}

HRESULT CVorn::get_Issuer(std::u16string* pVal) const {
  *pVal = Text(m_strIssuerBank.substr(0, 3) + "00000");
  return S_OK;
}
HRESULT CVorn::get_Comment(std::u16string* pVal) const {
  *pVal = Text(m_strComment);
  return S_OK;
}
HRESULT CVorn::get_OutAxno(std::u16string* pVal) const {
  *pVal = Text(m_strOutAxno);
  return S_OK;
}
HRESULT CVorn::get_TrancNo(std::u16string* pVal) const {
  *pVal = Text(m_strTrancNo);
  return S_OK;
}
HRESULT CVorn::get_TAC(std::u16string* pVal) const {
  *pVal = Text(m_strTAC);
  return S_OK;
}
HRESULT CVorn::get_TACMAC(std::u16string* pVal) const {
  *pVal = Text(m_strTACMAC);
  return S_OK;
}
HRESULT CVorn::get_PCode(std::u16string* pVal) const {
  *pVal = Text(m_strPCode);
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
