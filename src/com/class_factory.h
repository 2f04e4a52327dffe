#pragma once
#include "com/com_windows.h"

namespace kolvane::com {

// The standard class factory of a class of the object map. Its own references do not lock the
// module; LockServer does.
class ClassFactory final : public IClassFactory {
 public:
  using Creator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
  // A factory with one reference; null when out of memory.
  static IClassFactory* Create(Creator creator);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  explicit ClassFactory(Creator creator) : m_creator(creator) {}
  ~ClassFactory() = default;
  Creator m_creator;
  volatile LONG m_refs = 1;
};

}  // namespace kolvane::com
