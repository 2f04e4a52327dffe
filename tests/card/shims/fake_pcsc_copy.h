/*
 * Queries and steers a fake PC/SC library that other code has already loaded, finding its control
 * functions by name at each call and holding a reference only while the object lives.
 */
#pragma once
#include <dlfcn.h>

#include "fake_pcsc.h"

namespace kolvane::test {

// A look at one fake copy without keeping it loaded: null when the copy is not in the process.
class FakePcsc {
 public:
  // RTLD_NOLOAD loads nothing, but a successful call still adds a reference, which the destructor
  // gives back.
  explicit FakePcsc(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_NOLOAD)) {}
  ~FakePcsc() {
    if (m_handle) dlclose(m_handle);
  }
  FakePcsc(const FakePcsc&) = delete;
  FakePcsc& operator=(const FakePcsc&) = delete;
  bool Loaded() const { return m_handle != nullptr; }
  // This and the calls below need Loaded() to be true, because they call straight through the
  // looked-up pointer.
  int Marker() const { return Get<KolvaneFakeMarkerFn>("KolvaneFakeMarker")(); }
  int CallCount() const { return Get<KolvaneFakeCallCountFn>("KolvaneFakeCallCount")(); }
  const KolvaneFakeCall& LastCall() const {
    return *Get<KolvaneFakeLastCallFn>("KolvaneFakeLastCall")();
  }
  void SetResult(LONG rv) const { Get<KolvaneFakeSetResultFn>("KolvaneFakeSetResult")(rv); }
  void HoldConnect(bool hold) const {
    Get<KolvaneFakeHoldConnectFn>("KolvaneFakeHoldConnect")(hold ? 1 : 0);
  }
  int ConnectsHeld() const { return Get<KolvaneFakeConnectsHeldFn>("KolvaneFakeConnectsHeld")(); }

 private:
  template <typename Fn>
  Fn Get(const char* name) const {
    return reinterpret_cast<Fn>(dlsym(m_handle, name));
  }
  void* m_handle;
};

}  // namespace kolvane::test
