// vorn_driver OPERATION CALLS: a page's calls on Kolvane.Vorn, created through the registry as a
// page creates it (before the first call), timed by timed_calls. The dialogs are the scripted
// runner's (KOLVANE_TEST_UI); the wrapped session key is KOLVANE_WRAPPED_KEY. OPERATION:
//   gentac            GenerateTAC with the card checked
//   login-transact    Login, then the Transact that ends its session: one call
//   refused           a GenerateTAC that the component refuses for its text right after it has
//                     unwrapped the key and established its context: no dialog, no card command
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/ivorn.h"
#include "platform/windows/com_ptr.h"
#include "timed_calls.h"

namespace {

using kolvane::com::IVorn;
using kolvane::platform::windows::ComPtr;

constexpr long kOk = 0;
constexpr long kGenTacFormat = static_cast<long>(0x80110003);

// A BSTR argument, freed when it goes.
class Text {
 public:
  explicit Text(const char* text) {
    const std::wstring wide(text, text + std::strlen(text));
    m_text = SysAllocString(wide.c_str());
  }
  ~Text() { SysFreeString(m_text); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return m_text; }

 private:
  BSTR m_text;
};

class Apartment {
 public:
  Apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~Apartment() { CoUninitialize(); }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
};

// The transaction of the Linux bench and the operation tests.
struct PageArguments {
  Text pCode1{"0001"};
  Text pCode2{"0002"};
  Text genTac{"1:PCode;2:OutAcno;3:100000;"};
  Text badGenTac{"2:OutAcno;"};
  Text confirm{"Amount:TAC3:N;Bank:OutBankID:S;"};
  Text bank{"822"};
  Text key{std::getenv("KOLVANE_WRAPPED_KEY") ? std::getenv("KOLVANE_WRAPPED_KEY") : ""};
};

IVorn* vorn = nullptr;
const PageArguments* page = nullptr;

const char* Expect(HRESULT hr, long result, long wanted, const char* member) {
  static char failure[96];
  if (SUCCEEDED(hr) && result == wanted) return "ok";
  std::snprintf(failure, sizeof failure, "%s: HRESULT 0x%08lX, result 0x%08lX", member,
                static_cast<unsigned long>(hr), static_cast<unsigned long>(result));
  return failure;
}

const char* Run(const char* operation) {
  const PageArguments& a = *page;
  // As a script's return value starts: an operation may report by its HRESULT alone.
  long result = 0;
  if (std::strcmp(operation, "gentac") == 0) {
    HRESULT hr = vorn->GenerateTAC(a.pCode1, a.pCode2, a.genTac, a.confirm, a.bank, a.key,
                                   VARIANT_TRUE, &result);
    return Expect(hr, result, kOk, "GenerateTAC");
  }
  if (std::strcmp(operation, "login-transact") == 0) {
    const char* login = Expect(vorn->Login(a.key, VARIANT_FALSE, &result), result, kOk, "Login");
    if (std::strcmp(login, "ok") != 0) return login;
    HRESULT hr = vorn->Transact(a.pCode1, a.pCode2, a.genTac, a.confirm, a.bank, a.key,
                                VARIANT_FALSE, &result);
    return Expect(hr, result, kOk, "Transact");
  }
  if (std::strcmp(operation, "refused") == 0) {
    HRESULT hr = vorn->GenerateTAC(a.pCode1, a.pCode2, a.badGenTac, a.confirm, a.bank, a.key,
                                   VARIANT_TRUE, &result);
    return Expect(hr, result, kGenTacFormat, "GenerateTAC");
  }
  return "unknown operation";
}

}  // namespace

int main(int argc, char** argv) {
  Apartment apartment;
  CLSID clsid;
  ComPtr<IVorn> object;
  HRESULT hr = CLSIDFromProgID(L"Kolvane.Vorn", &clsid);
  if (SUCCEEDED(hr))
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kolvane::com::IidIVorn(),
                          object.OutVoid());
  if (FAILED(hr)) {
    std::printf("FAIL cannot create Kolvane.Vorn: 0x%08lX\n", static_cast<unsigned long>(hr));
    return 1;
  }
  const PageArguments arguments;
  vorn = object.Get();
  page = &arguments;
  return RunTimedCalls(argc, argv, &Run);
}
