#pragma once
#include <string>

#include "com/com_windows.h"
#include "com/registry_script.h"

namespace kolvane::com {

// What the module serves: one class, its registry script and how to make its instances.
struct ObjectMapEntry {
  const CLSID& (*clsid)();
  int registryResource;  // REGISTRY resource applied with %MODULE% replaced
  HRESULT (*createInstance)(IUnknown* outer, REFIID riid, void** ppv);
};

// The COM server module: the module handle, the lock count (live instances and LockServer
// locks), the object map and the class factories it hands out, created on first request and
// cached until the module terminates.
class ComModule {
 public:
  static ComModule& Instance();

  void Init(HINSTANCE module);
  // Releases the cached class factories.
  void Term();

  HINSTANCE Module() const { return m_module; }
  std::wstring ModulePath() const;

  LONG Lock();
  LONG Unlock();
  LONG LockCount() const { return m_locks; }

  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
  // Applies every entry's registry script, then registers (or unregisters) the type library.
  HRESULT RegisterServer();
  HRESULT UnregisterServer();

  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;

 private:
  ComModule();
  ~ComModule();
  HRESULT UpdateRegistration(ScriptMode mode);

  HINSTANCE m_module = nullptr;
  volatile LONG m_locks = 0;
  CRITICAL_SECTION m_section;
  IClassFactory* m_factory = nullptr;  // of the one entry, when made
};

}  // namespace kolvane::com
