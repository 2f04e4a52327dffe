#pragma once
#include "com/com_windows.h"

namespace kolvane::com {

// The dual interface as the type library describes it: after IDispatch's entries, the members
// in the order of their DISPIDs, FontColor's put right after its get. The type library's
// dispatch calls through this table, so the order here and in the IDL must stay the same.
struct IVorn : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE GenerateTAC(BSTR bsPCode1, BSTR bsPCode2, BSTR bsGenTAC,
                                                BSTR bsUserConirmData, BSTR bsToBankNo,
                                                BSTR bsSessionKey, VARIANT_BOOL bCheckCard,
                                                long* plReturn) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Issuer(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Comment(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_OutAxno(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TrancNo(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TAC(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TACMAC(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PCode(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ErrCode(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetErrMsg(long ErrCode, BSTR* pbsErrMsg) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FontColor(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_FontColor(long newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE DigestWinSCard(VARIANT* pvValue, VARIANT_BOOL* pvbRetval) = 0;
  virtual HRESULT STDMETHODCALLTYPE Login(BSTR bsSessionKey, VARIANT_BOOL bCheckCard,
                                          long* plReturn) = 0;
  virtual HRESULT STDMETHODCALLTYPE Transact(BSTR bsPCode1, BSTR bsPCode2, BSTR bsGenTAC,
                                             BSTR bsUserConirmData, BSTR bsToBankNo,
                                             BSTR bsSessionKey, VARIANT_BOOL bCheckCard,
                                             long* plReturn) = 0;
};

// The identifiers from com_ids.h as GUIDs.
const CLSID& ClsidVorn();
const GUID& LibidKolvane();
const IID& IidIVorn();

}  // namespace kolvane::com
