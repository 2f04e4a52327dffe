/*
 * Implements the object's IDispatch by handing names and calls to the type library's description
 * of IVorn. Each path gets that description through TypeInfo, which loads it once and keeps it in
 * m_typeInfo for the object's life.
 */
#include "com/com_module.h"
#include "com/vorn_object.h"

namespace kolvane::com {

HRESULT VornObject::TypeInfo(ITypeInfo** info) {
  if (!m_typeInfo) {
    // From the module's own file, so that dispatch works whether or not it is registered.
    ComPtr<ITypeLib> lib;
    HRESULT hr = LoadTypeLibEx(ComModule::Instance().ModulePath().c_str(), REGKIND_NONE, lib.Out());
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(IidIVorn(), m_typeInfo.Out());
    if (FAILED(hr)) return hr;
  }
  *info = m_typeInfo.Get();
  // The pointer is lent without a reference of its own; m_typeInfo keeps it alive.
  return S_OK;
}

HRESULT VornObject::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT VornObject::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  ITypeInfo* info = nullptr;
  HRESULT hr = TypeInfo(&info);
  if (FAILED(hr)) return hr;
  // This pointer leaves the object, so the caller gets a reference to release.
  info->AddRef();
  *ppTInfo = info;
  return S_OK;
}

HRESULT VornObject::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                  DISPID* rgDispId) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  HRESULT hr = TypeInfo(&info);
  if (FAILED(hr)) return hr;
  return info->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT VornObject::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                           DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                           UINT* puArgErr) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // Checked before the type library is touched; looking up names stays possible while members are
  // refused.
  if (!m_safety.MembersMayRun()) return E_ACCESSDENIED;
  ITypeInfo* info = nullptr;
  HRESULT hr = TypeInfo(&info);
  if (FAILED(hr)) return hr;
  // The type library calls through the vtable of the pointer it is given, so this must be the
  // IVorn part of the object.
  return info->Invoke(static_cast<IVorn*>(this), dispIdMember, wFlags, pDispParams, pVarResult,
                      pExcepInfo, puArgErr);
}

}  // namespace kolvane::com
