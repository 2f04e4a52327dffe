#pragma once
// What the probes of Kolvane.DLL check with: each failure printed as "FAIL ...", and counted.
#include <cstdio>
#include <string>

#include "com/ivorn.h"

namespace probe {

inline int g_failures = 0;

inline void Check(const std::string& what, bool held) {
  if (held) return;
  std::printf("FAIL %s\n", what.c_str());
  ++g_failures;
}

inline void CheckHr(const std::string& what, HRESULT got, HRESULT want) {
  if (got == want) return;
  std::printf("FAIL %s: got 0x%08lX, want 0x%08lX\n", what.c_str(), static_cast<unsigned long>(got),
              static_cast<unsigned long>(want));
  ++g_failures;
}

inline IUnknown* NewObject() {
  IUnknown* object = nullptr;
  HRESULT hr = CoCreateInstance(kolvane::com::ClsidVorn(), nullptr, CLSCTX_INPROC_SERVER,
                                IID_IUnknown, reinterpret_cast<void**>(&object));
  CheckHr("CoCreateInstance", hr, S_OK);
  return object;
}

template <typename T>
T* Query(IUnknown* object, REFIID riid) {
  T* answer = nullptr;
  object->QueryInterface(riid, reinterpret_cast<void**>(&answer));
  return answer;
}

}  // namespace probe
