#include "dialogs/win32/html_view.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ole2.h>

#include "dialogs/win32/wide_text.h"
#include "platform/windows/com_object.h"
#include "platform/windows/com_ptr.h"
#include "platform/windows/scoped_bstr.h"

namespace kolvane::dialogs::win32 {
namespace {

using platform::windows::ComPtr;

using platform::windows::ScopedBstr;

// What the page may do: show itself, nothing else.
constexpr LONG kDownloadControl = DLCTL_NO_SCRIPTS | DLCTL_NO_JAVA | DLCTL_NO_RUNACTIVEXCTLS |
                                  DLCTL_NO_DLACTIVEXCTLS | DLCTL_NO_FRAMEDOWNLOAD |
                                  DLCTL_NO_BEHAVIORS | DLCTL_NO_CLIENTPULL | DLCTL_SILENT;

}  // namespace

// The container the control lives in: its client site, in-place site and frame, its host for
// the document's looks, and the sink of its events, in one object on the dialog's thread.
class HtmlView::Host final
    : public platform::windows::ComObject<
          platform::windows::ComCounting::Apartment,
          platform::windows::ComInterface<IOleClientSite, &IID_IOleClientSite>,
          platform::windows::ComInterface<IOleInPlaceSite, &IID_IOleWindow, &IID_IOleInPlaceSite>,
          platform::windows::ComInterface<IOleInPlaceFrame, &IID_IOleInPlaceUIWindow,
                                          &IID_IOleInPlaceFrame>,
          platform::windows::ComInterface<IDocHostUIHandler, &IID_IDocHostUIHandler>,
          platform::windows::ComInterface<IDispatch, &IID_IDispatch, &DIID_DWebBrowserEvents2>> {
 public:
  // The view holds the one reference it is made with.
  Host(HWND dialog, const RECT& area, std::wstring body)
      : ComObject(1), m_dialog(dialog), m_area(area), m_body(std::move(body)) {}

  bool Start() {
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                m_object.OutVoid())))
      return false;
    if (FAILED(m_object->SetClientSite(static_cast<IOleClientSite*>(this)))) return false;
    if (FAILED(m_object->QueryInterface(IID_IWebBrowser2, m_browser.OutVoid()))) return false;
    ComPtr<IConnectionPointContainer> points;
    if (FAILED(m_browser->QueryInterface(IID_IConnectionPointContainer, points.OutVoid())) ||
        FAILED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, m_events.Out())) ||
        FAILED(m_events->Advise(static_cast<IDispatch*>(this), &m_cookie)))
      return false;
    if (FAILED(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                static_cast<IOleClientSite*>(this), 0, m_dialog, &m_area)) ||
        !m_active)
      return false;
    // The page is there to be read: keys and clicks stay with the dialog's list and buttons,
    // and nothing in the page can be followed or selected.
    if (HWND hwnd = ViewWindow()) EnableWindow(hwnd, FALSE);
    m_browser->put_Silent(VARIANT_TRUE);
    const ScopedBstr blank = ScopedBstr::Copy(L"About:Blank");
    return SUCCEEDED(m_browser->Navigate(blank.Get(), nullptr, nullptr, nullptr, nullptr));
  }

  // The blank document could not be made, after Start.
  bool Failed() const { return m_failed; }

  // Undoes whatever Start got to, in reverse.
  void Stop() {
    if (m_events) {
      if (m_cookie) m_events->Unadvise(m_cookie);
      m_events.Reset();
    }
    m_browser.Reset();
    if (m_object) {
      m_object->Close(OLECLOSE_NOSAVE);
      m_object->SetClientSite(nullptr);
      m_object.Reset();
    }
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, for the in-place site and the frame alike
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = m_dialog;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override {
    m_active = true;
    return S_OK;
  }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos,
                                RECT* clip, OLEINPLACEFRAMEINFO* info) override {
    if (!frame || !doc || !pos || !clip || !info) return E_POINTER;
    AddRef();
    *frame = static_cast<IOleInPlaceFrame*>(this);
    *doc = nullptr;
    *pos = m_area;
    *clip = m_area;
    info->fMDIApp = FALSE;
    info->hwndFrame = m_dialog;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override {
    m_active = false;
    return S_OK;
  }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  // The page area does not move.
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no menus, tools or status line to share.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: a plain part of the dialog, no menu, border or scroll bar of its own.
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    if (!info || info->cbSize < sizeof(DOCHOSTUIINFO)) return E_INVALIDARG;
    info->dwFlags = DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO |
                    DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* out, DWORD) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetExternal(IDispatch** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }

  // IDispatch: the site's ambient download control, and the browser's events.
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    switch (id) {
      case DISPID_AMBIENT_DLCONTROL:
        if (!result) return E_POINTER;
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = kDownloadControl;
        return S_OK;
      case DISPID_BEFORENAVIGATE2:
        // The blank page is the one load; whatever the page would open instead stays closed.
        if (m_loading) return Refuse(params, 0);
        m_loading = true;
        return S_OK;
      case DISPID_NEWWINDOW2:
        return Refuse(params, 0);
      case DISPID_NEWWINDOW3:
        return Refuse(params, 3);
      case DISPID_DOCUMENTCOMPLETE:
        FillBody();
        return S_OK;
      case DISPID_NAVIGATEERROR:
        // No blank document on this system (an HTML engine missing): the area shows nothing,
        // as without the control, rather than an error page.
        Hide();
        return Refuse(params, 0);
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  // The event's Cancel argument, `index` from the last, becomes true.
  static HRESULT Refuse(DISPPARAMS* params, UINT index) {
    if (!params || params->cArgs <= index) return E_INVALIDARG;
    VARIANT& cancel = params->rgvarg[index];
    if (cancel.vt != (VT_BYREF | VT_BOOL) || !cancel.pboolVal) return E_INVALIDARG;
    *cancel.pboolVal = VARIANT_TRUE;
    return S_OK;
  }

  // The control's own window in the dialog, once it is in place.
  HWND ViewWindow() const {
    ComPtr<IOleWindow> window;
    HWND hwnd = nullptr;
    if (!m_object || FAILED(m_object->QueryInterface(IID_IOleWindow, window.OutVoid())) ||
        FAILED(window->GetWindow(&hwnd)))
      return nullptr;
    return hwnd;
  }

  void Hide() {
    m_failed = true;
    if (HWND hwnd = ViewWindow()) ShowWindow(hwnd, SW_HIDE);
  }

  // No document or no body: the blank page stays as it is.
  void FillBody() {
    if (!m_browser) return;
    ComPtr<IDispatch> document;
    ComPtr<IHTMLDocument2> html;
    ComPtr<IHTMLElement> body;
    if (FAILED(m_browser->get_Document(document.Out())) || !document ||
        FAILED(document->QueryInterface(IID_IHTMLDocument2, html.OutVoid())) ||
        FAILED(html->get_body(body.Out())) || !body)
      return;
    const ScopedBstr text = ScopedBstr::Copy(m_body);
    body->put_innerHTML(text.Get());
  }

  HWND m_dialog;
  RECT m_area;
  std::wstring m_body;
  ComPtr<IOleObject> m_object;
  ComPtr<IWebBrowser2> m_browser;
  ComPtr<IConnectionPoint> m_events;
  DWORD m_cookie = 0;
  bool m_active = false;
  bool m_loading = false;
  bool m_failed = false;
};

bool HtmlView::Create(HWND dialog, const RECT& area, const std::string& page) {
  Close();
  m_host = new Host(dialog, area, Wide(page));
  if (m_host->Start()) return true;
  Close();
  return false;
}

bool HtmlView::Shown() const { return m_host && !m_host->Failed(); }

void HtmlView::Close() {
  if (!m_host) return;
  m_host->Stop();
  m_host->Release();
  m_host = nullptr;
}

}  // namespace kolvane::dialogs::win32
