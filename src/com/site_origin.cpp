#include "com/site_origin.h"

#include "com/bstr.h"
#include "com/com_ptr.h"

namespace kolvane::com {

std::optional<std::string> PageUrlOfSite(IUnknown* site) {
  if (site == nullptr) return std::nullopt;
  ComPtr<IServiceProvider> services;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, services.OutVoid())) || !services)
    return std::nullopt;
  // The browser's service is named after IWebBrowserApp.
  ComPtr<IWebBrowser2> browser;
  if (FAILED(services->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2, browser.OutVoid())) ||
      !browser)
    return std::nullopt;
  BSTR url = nullptr;
  HRESULT hr = browser->get_LocationURL(&url);
  if (FAILED(hr) || url == nullptr) {
    SysFreeString(url);
    return std::nullopt;
  }
  std::string text = WideToUtf8(url, SysStringLen(url));
  SysFreeString(url);
  return text;
}

}  // namespace kolvane::com
