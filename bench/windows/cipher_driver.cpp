// cipher_driver OPERATION CALLS: the component's own session key code, as Kolvane.DLL is built
// from it, timed by timed_calls apart from any card or dialog: where an operation's time goes
// besides its card commands. The master key is read as the component reads its settings; the
// wrapped session key is KOLVANE_WRAPPED_KEY. OPERATION:
//   unwrap    the page's session key unwrapped into the store, as each operation does first
//   encrypt   one result encrypted under it (GenerateTAC and Transact encrypt three)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/settings.h"
#include "security/session_crypto.h"
#include "security/session_key.h"
#include "timed_calls.h"

namespace {

using namespace kolvane;

platform::Settings settings;
std::unique_ptr<platform::CodePage> codePage;
std::u16string wrapped;
security::SessionKeyStore store;

const char* Run(const char* operation) {
  if (std::strcmp(operation, "unwrap") == 0)
    return security::CheckSessionKey(wrapped, *codePage, settings.masterKey, store) == RC_OK
               ? "ok"
               : "unwrap";
  if (std::strcmp(operation, "encrypt") == 0) {
    const uint8_t serialNumber[8] = {'0', '0', '0', '0', '0', '0', '0', '1'};
    std::string out;
    return security::EncryptToHex(true, security::CRYPT_MODE_CBC, serialNumber, sizeof serialNumber,
                                  out, settings.masterKey, store) == RC_OK
               ? "ok"
               : "encrypt";
  }
  return "unknown operation";
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (!platform::LoadSettings(settings, error) || !settings.masterKey) {
    std::printf("FAIL no master key in the settings %s\n", error.c_str());
    return 1;
  }
  codePage = platform::MakeCodePage(settings.codePage);
  const char* key = std::getenv("KOLVANE_WRAPPED_KEY");
  if (!codePage || !key) {
    std::printf("FAIL no code page or no KOLVANE_WRAPPED_KEY\n");
    return 1;
  }
  wrapped.assign(key, key + std::strlen(key));
  // The store holds the key before the first result is encrypted, as in an operation.
  if (argc > 1 && std::strcmp(argv[1], "encrypt") == 0 && std::strcmp(Run("unwrap"), "ok") != 0) {
    std::printf("FAIL encrypt: the key does not unwrap\n");
    return 1;
  }
  return RunTimedCalls(argc, argv, &Run);
}
