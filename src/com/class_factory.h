#pragma once
#include "com/com_windows.h"
#include "platform/windows/com_object.h"

namespace kolvane::com {

// The standard class factory of the module's class. Its own references do not lock the
// module; LockServer does.
class ClassFactory final : public platform::windows::ComObject<
                               platform::windows::ComCounting::Interlocked,
                               platform::windows::ComInterface<IClassFactory, &IID_IClassFactory>> {
 public:
  using Creator = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);
  // A factory with one reference; null when out of memory.
  static IClassFactory* Create(Creator creator);

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  // Interlocked counting: the cached factory can be reached from several threads.
  explicit ClassFactory(Creator creator) : ComObject(1), m_creator(creator) {}
  ~ClassFactory() override = default;
  Creator m_creator;
};

}  // namespace kolvane::com
