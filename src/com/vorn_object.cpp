#include "com/vorn_object.h"

#include <new>

#include "com/bstr.h"
#include "com/com_module.h"
#include "dialogs/win32/quit_message.h"

namespace kolvane::com {

HRESULT VornObject::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  *ppv = nullptr;
  VornObject* object = nullptr;
  try {
    object = new VornObject(outer);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // One reference for the query; when the query fails, its release destroys the object.
  IUnknown* inner = object->Inner();
  inner->AddRef();
  HRESULT hr = inner->QueryInterface(riid, ppv);
  inner->Release();
  return hr;
}

VornObject::VornObject(IUnknown* outer)
    : AggregatableComObject(outer),
      m_vorn(m_env.Component(), m_env.Settings().MainBank()),
      m_safety(m_env.Settings()) {
  ComModule::Instance().Lock();
}

VornObject::~VornObject() { ComModule::Instance().Unlock(); }

HRESULT VornObject::Answers(REFIID riid) {
  IUnknown* answer = nullptr;
  HRESULT hr = QueryInterface(riid, reinterpret_cast<void**>(&answer));
  if (SUCCEEDED(hr) && answer) answer->Release();
  return hr;
}

// IObjectSafety and IObjectWithSite.

HRESULT VornObject::GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupportedOptions,
                                              DWORD* pdwEnabledOptions) {
  if (pdwSupportedOptions == nullptr || pdwEnabledOptions == nullptr) return E_POINTER;
  return m_safety.GetOptions(Answers(riid), pdwSupportedOptions, pdwEnabledOptions);
}

HRESULT VornObject::SetInterfaceSafetyOptions(REFIID riid, DWORD dwOptionSetMask,
                                              DWORD dwEnabledOptions) {
  return m_safety.SetOptions(Answers(riid), dwOptionSetMask, dwEnabledOptions);
}

HRESULT VornObject::SetSite(IUnknown* pUnkSite) {
  m_site.Assign(pUnkSite);
  m_safety.Sited(pUnkSite);
  m_vorn.SetBank(m_safety.PageBank());
  return S_OK;
}

HRESULT VornObject::GetSite(REFIID riid, void** ppvSite) {
  if (ppvSite == nullptr) return E_POINTER;
  *ppvSite = nullptr;
  if (!m_site) return E_FAIL;
  return m_site->QueryInterface(riid, ppvSite);
}

// IVorn: each member runs through Member, so that the site lock holds for all of them and
// nothing a member throws crosses the interface.

HRESULT VornObject::TextProperty(kolvane::HRESULT (CVorn::*get)(std::u16string*) const,
                                 BSTR* pVal) {
  return Member([&]() -> HRESULT {
    if (pVal == nullptr) return E_POINTER;
    std::u16string text;
    HRESULT hr = (m_vorn.*get)(&text);
    *pVal = ToBstr(text);
    return *pVal == nullptr ? E_OUTOFMEMORY : hr;
  });
}

HRESULT VornObject::LongProperty(kolvane::HRESULT (CVorn::*get)(int32_t*) const, long* pVal) {
  return Member([&]() -> HRESULT {
    if (pVal == nullptr) return E_POINTER;
    int32_t value = 0;
    HRESULT hr = (m_vorn.*get)(&value);
    *pVal = value;
    return hr;
  });
}

HRESULT VornObject::DigestWinSCard(VARIANT* pvValue, VARIANT_BOOL* pvbRetval) {
  return Member([&]() -> HRESULT {
    if (pvValue == nullptr || pvbRetval == nullptr) return m_vorn.DigestWinSCard(nullptr, nullptr);
    VariantClear(pvValue);
    *pvbRetval = VARIANT_FALSE;
    Variant value;
    bool ok = false;
    HRESULT hr = m_vorn.DigestWinSCard(&value, &ok);
    if (!value.empty) {
      BSTR text = ToBstr(value.text);
      if (text == nullptr) return E_OUTOFMEMORY;
      V_VT(pvValue) = VT_BSTR;
      V_BSTR(pvValue) = text;
    }
    *pvbRetval = ok ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
  });
}

HRESULT VornObject::Operation(long* plReturn,
                              const std::function<kolvane::HRESULT(int32_t*)>& run) {
  // The page may let go of the object while one of its dialogs is up (the page torn down): the
  // object, and everything its dialogs and threads touch, stays until the operation returns.
  // A quit message that ends one of its dialogs (as cancelled) is posted again once it has.
  const dialogs::win32::QuitDeferral quit;
  // Through the outer unknown, as every interface's AddRef goes.
  IUnknown* const holder = static_cast<IVorn*>(this);
  holder->AddRef();
  HRESULT hr = RunOperation(plReturn, run);
  holder->Release();  // may destroy the object
  return hr;
}

HRESULT VornObject::RunOperation(long* plReturn,
                                 const std::function<kolvane::HRESULT(int32_t*)>& run) {
  return Member([&]() -> HRESULT {
    if (plReturn == nullptr) return E_POINTER;
    // The dialogs' modal loops dispatch the page's thread's messages, so the page's script can
    // run (a timer, an event) while an operation waits for the cardholder. An operation it
    // starts then is refused: the session, the handles and the dialogs belong to the one
    // running.
    if (m_operationRunning) return RPC_E_CALL_REJECTED;
    m_operationRunning = true;
    struct Ended {
      bool& running;
      ~Ended() { running = false; }
    } ended{m_operationRunning};
    // Where an operation reports by its HRESULT alone, the page's value stays as it was.
    int32_t result = static_cast<int32_t>(*plReturn);
    HRESULT hr = run(&result);
    *plReturn = result;
    return hr;
  });
}

}  // namespace kolvane::com
