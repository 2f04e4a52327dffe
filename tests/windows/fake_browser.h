/*
 * Lets code that looks for its page's address through COM run against objects with a known answer.
 * A caller asks the site's IServiceProvider for the browser service, the site passes the wanted
 * interface on to the browser's QueryInterface, and the caller reads the address with
 * get_LocationURL. Two ways to fail can be set up: a site built with a null browser finds no
 * service, and a browser built with an empty URL fails the read. The site keeps a plain pointer,
 * so the browser must be created first and outlive both the site and the pointers handed out.
 */
#pragma once
// A stand-in browser for the probe: IWebBrowser2 whose LocationURL is the page's URL it was
// given, every other member not implemented, and the site that leads to it (or to no browser).
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <exdisp.h>
#include <ole2.h>
#include <servprov.h>
#include <windows.h>

#include "platform/windows/com_object.h"

namespace probe {

using kolvane::platform::windows::ComInterface;

// Counts references but lives on the stack of the case that made it, which holds the first.
template <typename... Entries>
class Unknown : public kolvane::platform::windows::ComObject<
                    kolvane::platform::windows::ComCounting::Borrowed, Entries...> {
 protected:
  // The 1 is the starting count, which stands for the case's own reference. A client that pairs
  // its AddRef and Release takes it 1, 2, 1, so the count stays above zero as long as clients
  // release only what they took.
  Unknown()
      : kolvane::platform::windows::ComObject<kolvane::platform::windows::ComCounting::Borrowed,
                                              Entries...>(1) {}
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// IWebBrowser2 derives in a single line from IWebBrowserApp, IWebBrowser and IDispatch, so one
// vtable serves all four IIDs listed here. Each pure virtual of that chain needs an override, or
// the class would be abstract and no case could create one; that is why the long run of stubs
// below exists.
class FakeBrowser final
    : public Unknown<ComInterface<IWebBrowser2, &IID_IDispatch, &IID_IWebBrowser,
                                  &IID_IWebBrowserApp, &IID_IWebBrowser2>> {
 public:
  // Copies the text, so the caller's buffer may go afterwards. The pointer must not be null, since
  // std::wstring cannot be built from one; pass L"" for a browser that has no URL to give.
  explicit FakeBrowser(const wchar_t* url) : m_url(url) {}

  // The stubs return without writing their out parameters, so a client has to check the HRESULT
  // before it reads one.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  // Late-bound access fails here for every DISPID, LocationURL's included: the URL can be had only
  // through the vtable call.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
  // Each successful call allocates a new BSTR, which the caller frees with SysFreeString. With
  // L"about:blank" the caller gets an 11-character string and S_OK; with an empty URL it gets a
  // null string and E_FAIL. The out pointer is written in both cases, so it must not be null.
  HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* LocationURL) override {
    *LocationURL = m_url.empty() ? nullptr : SysAllocString(m_url.c_str());
    return m_url.empty() ? E_FAIL : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoHome() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GoSearch() override { return E_NOTIMPL; }
  // Navigating leaves m_url alone, so the URL reported stays the one given at construction.
  HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                     VARIANT* PostData, VARIANT* Headers) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Refresh() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* Level) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
  // No object is handed out by this getter or the next three, so there is no reference for the
  // caller to release.
  HRESULT STDMETHODCALLTYPE get_Application(IDispatch** ppDisp) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Parent(IDispatch** ppDisp) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Container(IDispatch** ppDisp) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL* pBool) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Type(BSTR* Type) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Left(LONG* pl) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Left(LONG Left) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Top(LONG* pl) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Top(LONG Top) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Width(LONG* pl) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Width(LONG Width) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Height(LONG* pl) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Height(LONG Height) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* LocationName) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* pBool) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Quit() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ClientToWindow(int* pcx, int* pcy) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PutProperty(BSTR Property, VARIANT vtValue) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetProperty(BSTR Property, VARIANT* pvtValue) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* Name) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* pHWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FullName(BSTR* FullName) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* Path) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* pBool) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL* pBool) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusText(BSTR* StatusText) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_StatusText(BSTR StatusText) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ToolBar(int* Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ToolBar(int Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL* Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL* pbFullScreen) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL bFullScreen) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                      VARIANT* PostData, VARIANT* Headers) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID cmdID, OLECMDF* pcmdf) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn,
                                   VARIANT* pvaOut) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow,
                                           VARIANT* pvarSize) override {
    return E_NOTIMPL;
  }
  // A client that waits for the page to finish loading gets an error here, not a state.
  HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* plReadyState) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL* pbOffline) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL bOffline) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* pbSilent) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL bSilent) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL* pbRegister) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL bRegister) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL* pbRegister) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL bRegister) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL* pbRegister) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL bRegister) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL* Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL* Value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL Value) override { return E_NOTIMPL; }

 private:
  // Set once by the constructor; being empty is what selects the failing answer of
  // get_LocationURL.
  std::wstring m_url;
};
#pragma GCC diagnostic pop

// A site whose service provider gives `browser` for the browser's service, or nothing.
class FakeSite final : public Unknown<ComInterface<IServiceProvider, &IID_IServiceProvider>> {
 public:
  // Takes no reference on the browser. Null is allowed and makes each QueryService call fail.
  explicit FakeSite(FakeBrowser* browser) : m_browser(browser) {}

  // The out pointer is cleared before any check, so a caller that is refused finds null there and
  // not a stale value.
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // The browser's service is identified by the same GUID as the IWebBrowserApp interface. The
    // null test also guards the call below.
    if (m_browser == nullptr || !IsEqualGUID(service, IID_IWebBrowserApp)) return E_NOINTERFACE;
    // The service and the interface are separate choices: a caller may name IID_IWebBrowserApp as
    // the service and ask for IID_IWebBrowser2. Success gives the caller a reference that it must
    // release; a refusal of `riid` is passed back as it is.
    return m_browser->QueryInterface(riid, ppv);
  }

 private:
  // Not owned, and may be null.
  FakeBrowser* m_browser;
};

}  // namespace probe
