#include "com/com_module.h"

#include <cwchar>
#include <string>

#include "com/class_factory.h"
#include "com/ivorn.h"
#include "com/registry_script.h"
#include "com/vorn_object.h"
#include "platform/windows/scoped_registry_key.h"

namespace kolvane::com {
namespace {

// The REGISTRY resource of Kolvane.Vorn's registry script.
constexpr int kVornRegistryScript = 102;

using platform::windows::ScopedCriticalSectionLock;

bool TypeLibRegistered(const TLIBATTR& attr) {
  wchar_t guid[40];
  if (StringFromGUID2(attr.guid, guid, 40) == 0) return true;
  wchar_t key[80];
  swprintf(key, 80, L"TypeLib\\%ls\\%u.%u", guid, attr.wMajorVerNum, attr.wMinorVerNum);
  platform::windows::ScopedRegistryKey opened;
  return RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, opened.Out()) != ERROR_FILE_NOT_FOUND;
}

}  // namespace

ComModule& ComModule::Instance() {
  static ComModule module;
  return module;
}

void ComModule::Init(HINSTANCE module) { m_module = module; }

void ComModule::Term() {
  ComPtr<IClassFactory> factory;
  {
    const ScopedCriticalSectionLock lock(m_section);
    factory.Swap(m_factory);
  }
  // Released outside the lock, as it goes.
}

std::wstring ComModule::ModulePath() const {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(m_module, path, MAX_PATH);
  // A count equal to the buffer size means the path was cut short, so it is treated as a failure.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(path, n);
}

LONG ComModule::Lock() { return InterlockedIncrement(&m_locks); }
LONG ComModule::Unlock() { return InterlockedDecrement(&m_locks); }

HRESULT ComModule::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(clsid, ClsidVorn())) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<IClassFactory> factory;
  {
    const ScopedCriticalSectionLock lock(m_section);
    if (!m_factory) m_factory.Attach(ClassFactory::Create(&VornObject::CreateInstance));
    factory.Assign(m_factory.Get());
  }
  if (!factory) return E_OUTOFMEMORY;
  return factory->QueryInterface(riid, ppv);
}

HRESULT ComModule::RegisterServer() { return UpdateRegistration(ScriptMode::Register); }
HRESULT ComModule::UnregisterServer() { return UpdateRegistration(ScriptMode::Unregister); }

HRESULT ComModule::UpdateRegistration(ScriptMode mode) {
  std::wstring path = ModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT hr = ApplyRegistryResource(m_module, kVornRegistryScript, path, mode);
  if (FAILED(hr)) return hr;
  // The type library from the module's own file.
  ComPtr<ITypeLib> lib;
  hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib.Out());
  if (FAILED(hr)) return hr;
  if (mode == ScriptMode::Register) {
    hr = RegisterTypeLib(lib.Get(), path.data(), nullptr);
  } else {
    TLIBATTR* attr = nullptr;
    hr = lib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
      // A type library that is not registered is what unregistration wants.
      if (TypeLibRegistered(*attr))
        hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                               attr->syskind);
      lib->ReleaseTLibAttr(attr);
    }
  }
  return hr;
}

}  // namespace kolvane::com
