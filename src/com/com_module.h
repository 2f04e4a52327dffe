#pragma once
#include <string>

#include "com/com_ptr.h"
#include "com/com_windows.h"
#include "com/registry_script.h"
#include "platform/windows/scoped_critical_section.h"

namespace kolvane::com {

// The COM server module: the module handle, the lock count (live instances and LockServer
// locks), and the factory of its one class (Kolvane.Vorn), created on first request and cached
// until the module terminates.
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
  // Applies the class's registry script, then registers (or unregisters) the type library.
  HRESULT RegisterServer();
  HRESULT UnregisterServer();

  ComModule(const ComModule&) = delete;
  ComModule& operator=(const ComModule&) = delete;

 private:
  ComModule() = default;
  ~ComModule() = default;
  HRESULT UpdateRegistration(ScriptMode mode);

  HINSTANCE m_module = nullptr;
  volatile LONG m_locks = 0;
  platform::windows::ScopedCriticalSection m_section;
  ComPtr<IClassFactory> m_factory;  // when made
};

}  // namespace kolvane::com
