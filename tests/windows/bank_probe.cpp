// Banks' own keys under HKLM\SOFTWARE\Kolvane\Banks (set by bank_keys_test.sh): alpha's
// master key 0123456789ABCDEFFEDCBA9876543210 for https://alpha.example, beta's
// A0A1A2A3A4A5A6A7A8A9AAABACADAEAF for https://beta.example. An object in a bank's page
// unwraps only the session keys wrapped under that bank's key, a page no bank lists is refused,
// and an object in one bank's page is refused in another's. The system's winscard.dll is a
// stand-in that is no DLL: a key that passes leaves Login at loading it (193). Prints
// "PASS bank_probe" last and exits 0 only when all held.
#include <objsafe.h>
#include <ocidl.h>
#include "com/ivorn.h"
#include "fake_browser.h"
#include "probe_checks.h"

using kolvane::com::IidIVorn;
using kolvane::com::IVorn;
using probe::CheckHr;
using probe::Query;

namespace {

// The same session key, wrapped under each bank's master key.
constexpr wchar_t kWrappedForAlpha[] = L"31A7364CAC91CA39B72A829449FFEE5A739AEC4209F4517E";
constexpr wchar_t kWrappedForBeta[] = L"A482D94234076269CBA352EBBAFB39B67B402E423A2A1096";
constexpr long kPastTheKey = 193;              // ERROR_BAD_EXE_FORMAT: the stand-in winscard.dll
constexpr long kNotThisBanksKey = 0x8011000E;  // the key does not unwrap under the bank's

// Login's HRESULT and result on a fresh object sited at `url` (none: no site).
HRESULT LoginAt(const wchar_t* url, const wchar_t* wrapped, long& result,
                const wchar_t* thenUrl = nullptr) {
  probe::FakeBrowser browser(url ? url : L"");
  probe::FakeSite site(&browser);
  probe::FakeBrowser thenBrowser(thenUrl ? thenUrl : L"");
  probe::FakeSite thenSite(&thenBrowser);
  IUnknown* object = probe::NewObject();
  IObjectWithSite* withSite = Query<IObjectWithSite>(object, IID_IObjectWithSite);
  if (url) withSite->SetSite(&site);
  if (thenUrl) withSite->SetSite(&thenSite);
  IVorn* vorn = Query<IVorn>(object, IidIVorn());
  BSTR key = SysAllocString(wrapped);
  result = -1;
  HRESULT hr = vorn->Login(key, VARIANT_FALSE, &result);
  SysFreeString(key);
  vorn->Release();
  withSite->SetSite(nullptr);
  withSite->Release();
  object->Release();
  return hr;
}

}  // namespace

int main() {
  CoInitialize(nullptr);
  const struct {
    const char* name;
    const wchar_t* url;
    const wchar_t* wrapped;
    const wchar_t* thenUrl;
    HRESULT hr;
    long result;
  } cases[] = {
      {"alpha's page, alpha's key", L"https://alpha.example/pay", kWrappedForAlpha, nullptr, S_OK,
       kPastTheKey},
      {"alpha's page, beta's key", L"https://alpha.example/pay", kWrappedForBeta, nullptr, S_OK,
       kNotThisBanksKey},
      {"beta's page, beta's key", L"https://BETA.example:443/", kWrappedForBeta, nullptr, S_OK,
       kPastTheKey},
      {"beta's page, alpha's key", L"https://beta.example/", kWrappedForAlpha, nullptr, S_OK,
       kNotThisBanksKey},
      {"a page no bank lists", L"https://gamma.example/", kWrappedForAlpha, nullptr, E_ACCESSDENIED,
       -1},
      {"alpha's object sited again in beta's page", L"https://alpha.example/", kWrappedForBeta,
       L"https://beta.example/", E_ACCESSDENIED, -1},
      {"beta's page again, alpha's object gone", L"https://beta.example/", kWrappedForBeta,
       L"https://beta.example/other", S_OK, kPastTheKey},
  };
  for (const auto& c : cases) {
    long result = 0;
    CheckHr(std::string("Login's HRESULT: ") + c.name, LoginAt(c.url, c.wrapped, result, c.thenUrl),
            c.hr);
    CheckHr(std::string("Login's result: ") + c.name, result, c.result);
  }
  CoFreeUnusedLibraries();
  CoUninitialize();
  if (probe::g_failures == 0) std::printf("PASS bank_probe\n");
  return probe::g_failures == 0 ? 0 : 1;
}
