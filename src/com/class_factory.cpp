/*
 * Makes instances of one class for COM by handing each request to the creator function it was
 * built with. Its lifetime follows its own reference count, while server locks go to the module's
 * count.
 */
#include "com/class_factory.h"

#include <new>

#include "com/com_module.h"

namespace kolvane::com {

IClassFactory* ClassFactory::Create(Creator creator) {
  return new (std::nothrow) ClassFactory(creator);
}

HRESULT ClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// Interlocked: the cached factory can be reached from several threads.
ULONG ClassFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG ClassFactory::Release() {
  // The result is kept in a local because the members are gone after the delete.
  LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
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
