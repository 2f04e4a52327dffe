#include "com/class_factory.h"

#include <new>

#include "com/com_module.h"

namespace kolvane::com {

IClassFactory* ClassFactory::Create(Creator creator) {
  return new (std::nothrow) ClassFactory(creator);
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // An aggregating outer object must ask for IUnknown first, as COM requires.
  if (outer != nullptr && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  return m_creator(outer, riid, ppv);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  if (lock)
    ComModule::Instance().Lock();
  else
    ComModule::Instance().Unlock();
  return S_OK;
}

}  // namespace kolvane::com
