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
    // Construction reads the settings and builds the dialogs and CVorn; anything thrown there is
    // reported as out of memory.
    object = new VornObject(outer);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // One reference for the query; when the query fails, its release destroys the object.
  object->m_inner.AddRef();
  HRESULT hr = object->m_inner.QueryInterface(riid, ppv);
  object->m_inner.Release();
  return hr;
}

// The members' declaration order matters: m_env comes before m_vorn, which is built from it, and
// before m_safety, which keeps a reference to its allowed origins.
VornObject::VornObject(IUnknown* outer)
    : m_outer(outer ? outer : &m_inner),
      m_vorn(m_env.Component()),
      m_safety(m_env.Settings().allowedOrigins) {
  // Taken last: if a member's construction throws, the destructor does not run, and no lock is
  // left behind.
  ComModule::Instance().Lock();
}

VornObject::~VornObject() { ComModule::Instance().Unlock(); }

HRESULT VornObject::InnerUnknown::QueryInterface(REFIID riid, void** ppv) {
  return m_object.AnswerInterface(riid, ppv);
}
ULONG VornObject::InnerUnknown::AddRef() { return ++m_object.m_refs; }
ULONG VornObject::InnerUnknown::Release() {
  ULONG left = --m_object.m_refs;
  // This inner unknown is itself a member of the object being deleted, so only the local count may
  // be used afterwards.
  if (left == 0) delete &m_object;
  return left;
}

HRESULT VornObject::AnswerInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // Answered with the inner unknown, which does not delegate; an outer object can therefore hold
  // this object without calling back into itself.
  if (IsEqualIID(riid, IID_IUnknown))
    *ppv = static_cast<IUnknown*>(&m_inner);
  else if (IsEqualIID(riid, IidIVorn()) || IsEqualIID(riid, IID_IDispatch))
    *ppv = static_cast<IVorn*>(this);
  else if (IsEqualIID(riid, IID_IObjectSafety))
    *ppv = static_cast<IObjectSafety*>(this);
  else if (IsEqualIID(riid, IID_IObjectWithSite))
    *ppv = static_cast<IObjectWithSite*>(this);
  else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The call goes through the pointer handed out: for IUnknown it raises the object's own count,
  // for the other interfaces that of m_outer.
  static_cast<IUnknown*>(*ppv)->AddRef();
  return S_OK;
}

HRESULT VornObject::Answers(REFIID riid) {
  IUnknown* answer = nullptr;
  // Asks through m_outer, so in an aggregate the outer object's answer counts.
  HRESULT hr = QueryInterface(riid, reinterpret_cast<void**>(&answer));
  if (SUCCEEDED(hr) && answer) answer->Release();
  return hr;
}

HRESULT VornObject::QueryInterface(REFIID riid, void** ppv) {
  return m_outer->QueryInterface(riid, ppv);
}
ULONG VornObject::AddRef() { return m_outer->AddRef(); }
ULONG VornObject::Release() { return m_outer->Release(); }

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
  // A null site clears m_site above but leaves the trust decision alone. A refusal is not reported
  // here; it shows later, when members return E_ACCESSDENIED.
  m_safety.Sited(pUnkSite);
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
    // The string is made even when the getter fails, so its code goes back together with a valid
    // BSTR.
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
    // CVorn chooses the code for missing pointers.
    if (pvValue == nullptr || pvbRetval == nullptr) return m_vorn.DigestWinSCard(nullptr, nullptr);
    // Frees what the caller's VARIANT held before it is overwritten, so it must arrive
    // initialised.
    VariantClear(pvValue);
    *pvbRetval = VARIANT_FALSE;
    Variant value;
    bool ok = false;
    HRESULT hr = m_vorn.DigestWinSCard(&value, &ok);
    if (!value.empty) {
      BSTR text = ToBstr(value.text);
      // The VARIANT's type is set only after this check, so a failed allocation leaves it empty.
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
  IUnknown* const holder = m_outer;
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
