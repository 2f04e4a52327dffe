#include "com/scripting_safety.h"

#include "com/site_origin.h"
#include "platform/origin.h"

namespace kolvane::com {
namespace {

constexpr DWORD kSafeOptions =
    INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

}  // namespace

HRESULT ScriptingSafety::GetOptions(HRESULT answer, DWORD* supported, DWORD* enabled) const {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  *supported = 0;
  *enabled = 0;
  if (FAILED(answer)) return answer;
  if (m_trust == Trust::RefusedPage) return S_OK;
  *supported = kSafeOptions;
  *enabled = m_dwCurrentSafety;
  return S_OK;
}

HRESULT ScriptingSafety::SetOptions(HRESULT answer, DWORD mask, DWORD enabled) {
  if (FAILED(answer)) return answer;
  if ((mask & ~kSafeOptions) != 0 || m_trust == Trust::RefusedPage) return E_FAIL;
  m_dwCurrentSafety = (m_dwCurrentSafety & ~mask) | (enabled & mask);
  return S_OK;
}

void ScriptingSafety::Sited(IUnknown* site) {
  // A refusal is final: no later site makes the object scriptable again.
  if (site == nullptr || m_trust == Trust::RefusedPage) return;
  SitePage page = PageOfSite(site);
  if (!page.browser) return;  // a script host's site: still no page
  auto origin = platform::OriginOfUrl(page.url);
  const platform::Bank* bank = origin ? platform::BankForOrigin(m_settings, *origin) : nullptr;
  // An object in one bank's page stays that bank's: its session key was checked under that
  // bank's master key.
  const bool allowed = bank && (m_trust != Trust::AllowedPage || bank == m_bank);
  if (allowed) m_bank = bank;
  m_trust = allowed ? Trust::AllowedPage : Trust::RefusedPage;
  // Options that a refused page's browser asked for do not outlive the decision.
  if (!allowed) m_dwCurrentSafety = 0;
}

}  // namespace kolvane::com
