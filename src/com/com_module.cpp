/*
 * Serves the module's COM class and writes its registration. Class requests share one cached
 * factory, created on demand under the critical section and dropped at termination. Registration
 * applies the registry scripts first and then handles the type library, both based on the module's
 * own path.
 */
#include "com/com_module.h"

#include <cwchar>
#include <string>

#include "com/class_factory.h"
#include "com/ivorn.h"
#include "com/registry_script.h"
#include "com/vorn_object.h"

namespace kolvane::com {
namespace {

const ObjectMapEntry kObjectMap[] = {
    {&ClsidVorn, 102, &VornObject::CreateInstance},
};

bool TypeLibRegistered(const TLIBATTR& attr) {
  wchar_t guid[40];
  // Failing to format the GUID counts as registered, so unregistration is still attempted and
  // reports its own result.
  if (StringFromGUID2(attr.guid, guid, 40) == 0) return true;
  wchar_t key[80];
  swprintf(key, 80, L"TypeLib\\%ls\\%u.%u", guid, attr.wMajorVerNum, attr.wMinorVerNum);
  HKEY opened = nullptr;
  LONG rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened);
  if (rc == ERROR_SUCCESS) RegCloseKey(opened);
  // Only a missing key means not registered; a key that exists but can't be opened, for example on
  // denied access, still counts.
  return rc != ERROR_FILE_NOT_FOUND;
}

}  // namespace

ComModule& ComModule::Instance() {
  static ComModule module;
  return module;
}

ComModule::ComModule() { InitializeCriticalSection(&m_section); }
ComModule::~ComModule() { DeleteCriticalSection(&m_section); }

void ComModule::Init(HINSTANCE module) { m_module = module; }

void ComModule::Term() {
  EnterCriticalSection(&m_section);
  // The pointer is detached under the lock and released outside it, so the factory's release
  // doesn't run inside the section.
  IClassFactory* factory = m_factory;
  m_factory = nullptr;
  LeaveCriticalSection(&m_section);
  if (factory) factory->Release();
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
  // Only the first entry is looked up and there is one factory slot; a second class would need a
  // search and a slot of its own.
  const ObjectMapEntry& entry = kObjectMap[0];
  if (!IsEqualCLSID(clsid, entry.clsid())) return CLASS_E_CLASSNOTAVAILABLE;
  EnterCriticalSection(&m_section);
  if (m_factory == nullptr) m_factory = ClassFactory::Create(entry.createInstance);
  IClassFactory* factory = m_factory;
  // This extra reference is taken under the lock so that a concurrent Term can't destroy the
  // factory before QueryInterface has given the caller its own.
  if (factory) factory->AddRef();
  LeaveCriticalSection(&m_section);
  if (factory == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

HRESULT ComModule::RegisterServer() { return UpdateRegistration(ScriptMode::Register); }
HRESULT ComModule::UnregisterServer() { return UpdateRegistration(ScriptMode::Unregister); }

HRESULT ComModule::UpdateRegistration(ScriptMode mode) {
  std::wstring path = ModulePath();
  if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
  for (const ObjectMapEntry& entry : kObjectMap) {
    HRESULT hr = ApplyRegistryResource(m_module, entry.registryResource, path, mode);
    if (FAILED(hr)) return hr;
  }
  // The type library from the module's own file.
  ITypeLib* lib = nullptr;
  // REGKIND_NONE loads the library without registering it, leaving that to the mode chosen below.
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
  if (FAILED(hr)) return hr;
  if (mode == ScriptMode::Register) {
    hr = RegisterTypeLib(lib, path.data(), nullptr);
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
  lib->Release();
  return hr;
}

}  // namespace kolvane::com
