#include "com/site_origin.h"

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "platform/windows/scoped_bstr.h"

namespace kolvane::com {

SitePage PageOfSite(IUnknown* site) {
  SitePage page;
  if (site == nullptr) return page;
  ComPtr<IServiceProvider> services;
  if (FAILED(site->QueryInterface(IID_IServiceProvider, services.OutVoid())) || !services)
    return page;
  // The browser's service is named after IWebBrowserApp.
  ComPtr<IWebBrowser2> browser;
  if (FAILED(services->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2, browser.OutVoid())) ||
      !browser)
    return page;
  page.browser = true;
  platform::windows::ScopedBstr url;
  if (SUCCEEDED(browser->get_LocationURL(url.Out())) && url.Get() != nullptr)
    page.url = WideToUtf8(url.Get(), url.Length());
  return page;
}

}  // namespace kolvane::com
