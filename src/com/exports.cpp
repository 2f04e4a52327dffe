// Kolvane.DLL's entry points. The module-wide objects are made when the DLL is loaded, the
// PC/SC binding first, and go in the reverse order when it is unloaded.
#include "card/winscard_binding.h"
#include "com/com_module.h"
#include "com/ivorn.h"

using kolvane::com::ComModule;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    kolvane::card::WinSCardBinding::Process();
    // Thread notifications stay on: the statically linked runtime cleans up its threads' data
    // from them.
    ComModule::Instance().Init(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    ComModule::Instance().Term();
  }
  return TRUE;
}

STDAPI DllCanUnloadNow() { return ComModule::Instance().LockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return ComModule::Instance().GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer() { return ComModule::Instance().RegisterServer(); }

STDAPI DllUnregisterServer() { return ComModule::Instance().UnregisterServer(); }

}  // extern "C"
