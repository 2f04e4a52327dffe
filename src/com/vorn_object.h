#pragma once
#include <functional>
#include <new>

#include "card/bounded_call.h"
#include "com/com_ptr.h"
#include "com/com_windows.h"
#include "com/ivorn.h"
#include "com/object_environment.h"
#include "com/scripting_safety.h"
#include "com/vorn_object_members.h"
#include "component/vorn.h"

namespace kolvane::com {

// The COM object around CVorn: IVorn as a dual interface (IDispatch resolved from the type
// library), IObjectSafety and IObjectWithSite. Aggregatable: with an outer unknown, the
// interfaces' IUnknown methods go to the outer object and only the inner unknown answers for
// the object itself. Apartment-threaded, so the reference count is a plain counter. While it
// lives it holds one lock on the module.
class VornObject final : public IVorn, public IObjectSafety, public IObjectWithSite {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv);

  // IUnknown, delegating.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch, through the type library's description of IVorn.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgDispId) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                   EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

  // IVorn, declared from the IDL; the calls into CVorn are written from it too, but for the
  // members with an [out] VARIANT.
  KOLVANE_VORN_OBJECT_MEMBERS

  // IObjectSafety.
  HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupportedOptions,
                                                      DWORD* pdwEnabledOptions) override;
  HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID riid, DWORD dwOptionSetMask,
                                                      DWORD dwEnabledOptions) override;

  // IObjectWithSite.
  HRESULT STDMETHODCALLTYPE SetSite(IUnknown* pUnkSite) override;
  HRESULT STDMETHODCALLTYPE GetSite(REFIID riid, void** ppvSite) override;

 private:
  // The object's own IUnknown: the one an outer object holds, and the object's identity.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(VornObject& object) : m_object(object) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

   private:
    VornObject& m_object;
  };

  explicit VornObject(IUnknown* outer);
  ~VornObject();
  VornObject(const VornObject&) = delete;
  VornObject& operator=(const VornObject&) = delete;

  // The QueryInterface answer of the object itself (through the inner unknown).
  HRESULT AnswerInterface(REFIID riid, void** ppv);
  // Whether the object answers `riid`, the reference released again at once.
  HRESULT Answers(REFIID riid);
  // DigestWinSCard through IDispatch with an [out] argument that is no VARIANT by reference.
  HRESULT InvokeDigest(ITypeInfo* info, WORD wFlags, const DISPPARAMS& params, VARIANT* pVarResult,
                       EXCEPINFO* pExcepInfo, UINT* puArgErr);
  // The type library's ITypeInfo of IVorn, loaded from the module on first use.
  HRESULT TypeInfo(ITypeInfo** info);
  // Runs a member's body unless the site lock refuses; nothing it throws leaves the object.
  template <typename Body>
  HRESULT Member(Body&& body) {
    if (!m_safety.MembersMayRun()) return E_ACCESSDENIED;
    try {
      return body();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  // A text property into a new BSTR; a long property.
  HRESULT TextProperty(kolvane::HRESULT (CVorn::*get)(std::u16string*) const, BSTR* pVal);
  HRESULT LongProperty(kolvane::HRESULT (CVorn::*get)(int32_t*) const, long* pVal);
  // One of the card operations, its result into plReturn, with a reference on the object held
  // until it has returned.
  HRESULT Operation(long* plReturn, const std::function<kolvane::HRESULT(int32_t*)>& run);
  HRESULT RunOperation(long* plReturn, const std::function<kolvane::HRESULT(int32_t*)>& run);

  InnerUnknown m_inner{*this};
  IUnknown* m_outer;  // the outer unknown, or the inner one when not aggregated
  ULONG m_refs = 0;
  // The object's card commands run on the process's worker; declared before the component, so
  // that what the component closes as it goes still runs there.
  card::CommandWorkerHold m_commandWorker = card::HoldCommandWorker();
  ObjectEnvironment m_env;
  CVorn m_vorn;
  ScriptingSafety m_safety;
  bool m_operationRunning = false;  // a card operation is on the page's thread's stack
  ComPtr<IUnknown> m_site;
  ComPtr<ITypeInfo> m_typeInfo;
};

}  // namespace kolvane::com
