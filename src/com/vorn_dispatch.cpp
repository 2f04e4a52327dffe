#include "com/com_module.h"
#include "com/vorn_object.h"

namespace kolvane::com {
namespace {

constexpr DISPID kDigestWinSCard = 12;

}  // namespace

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
  if (!m_safety.MembersMayRun()) return E_ACCESSDENIED;
  ITypeInfo* info = nullptr;
  HRESULT hr = TypeInfo(&info);
  if (FAILED(hr)) return hr;
  if (dispIdMember == kDigestWinSCard && pDispParams && pDispParams->cArgs == 1 &&
      pDispParams->cNamedArgs == 0 && V_VT(pDispParams->rgvarg) != (VT_BYREF | VT_VARIANT))
    return InvokeDigest(info, wFlags, *pDispParams, pVarResult, pExcepInfo, puArgErr);
  return info->Invoke(static_cast<IVorn*>(this), dispIdMember, wFlags, pDispParams, pVarResult,
                      pExcepInfo, puArgErr);
}

// The type library's Invoke hands DigestWinSCard's [out] VARIANT* the caller's argument itself
// when it is not a VARIANT by reference: the method would then free a string that the caller
// owns and frees again, and the digest of a VT_BYREF|VT_BSTR argument would go nowhere. So the
// method writes into a variant of our own, which goes to the caller's string by reference, or
// nowhere for an argument by value (left as it is).
HRESULT VornObject::InvokeDigest(ITypeInfo* info, WORD wFlags, const DISPPARAMS& params,
                                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  VARIANT digest;
  VariantInit(&digest);
  VARIANT byReference;
  VariantInit(&byReference);
  V_VT(&byReference) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&byReference) = &digest;
  DISPPARAMS ours = params;
  ours.rgvarg = &byReference;
  HRESULT hr = info->Invoke(static_cast<IVorn*>(this), kDigestWinSCard, wFlags, &ours, pVarResult,
                            pExcepInfo, puArgErr);
  VARIANT& argument = params.rgvarg[0];
  if (SUCCEEDED(hr) && V_VT(&argument) == (VT_BYREF | VT_BSTR) && V_BSTRREF(&argument)) {
    SysFreeString(*V_BSTRREF(&argument));
    *V_BSTRREF(&argument) = V_VT(&digest) == VT_BSTR ? V_BSTR(&digest) : nullptr;
    VariantInit(&digest);  // the string is the caller's now
  }
  VariantClear(&digest);
  return hr;
}

}  // namespace kolvane::com
