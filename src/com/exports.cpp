// Kolvane.DLL's entry points. The module-wide objects are made when the DLL is loaded, the
// PC/SC binding first, and go in the reverse order when it is unloaded.
#include "base/stoppable_thread.h"
#include "card/winscard_binding.h"
#include "com/com_module.h"
#include "com/ivorn.h"
#include "platform/windows/cryptoapi.h"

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

// A thread left in a PC/SC call past its bound (a card that stopped answering) still runs this
// module's code: the module stays until it has returned.
// Once nothing is left, the key loader goes too: the provider it holds is released before the
// module that would release it is unloaded.
STDAPI DllCanUnloadNow() {
  if (ComModule::Instance().LockCount() != 0 || kolvane::base::StoppableThread::Running() != 0)
    return S_FALSE;
  kolvane::platform::windows::ReleaseKeyLoader();
  return S_OK;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return ComModule::Instance().GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer() { return ComModule::Instance().RegisterServer(); }

STDAPI DllUnregisterServer() { return ComModule::Instance().UnregisterServer(); }

}  // extern "C"
