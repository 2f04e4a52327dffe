// The component's side of the differential test: unwraps a page's wrapped key and encrypts a
// serial and a TAC as GenerateTAC hands them to the page, through the component's own session
// crypto. One request a line on standard input, one answer a line on standard output:
//   MASTER WRAPPED SERIAL TAC   ->   TRANCNO TAC TACMAC   (or "error 0x%08X")
// Test keys only.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/hex.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "security/session_crypto.h"
#include "security/session_key.h"

namespace {

using namespace kolvane;

std::string Error(ResultCode code) {
  char text[24];
  std::snprintf(text, sizeof text, "error 0x%08X", static_cast<unsigned>(code));
  return text;
}

std::string Answer(const std::string& line, const platform::CodePage& codePage) {
  std::istringstream words(line);
  std::string masterHex, wrapped, serialHex, tacHex;
  if (!(words >> masterHex >> wrapped >> serialHex >> tacHex)) return "error usage";
  platform::MasterKeyBytes key;
  std::vector<uint8_t> serial(serialHex.size() / 2), tac(tacHex.size() / 2);
  if (masterHex.size() != 32 || !base::HexToBytes(masterHex, key.data(), key.size()) ||
      !base::HexToBytes(serialHex, serial.data(), serial.size()) ||
      !base::HexToBytes(tacHex, tac.data(), tac.size()))
    return "error usage";
  const std::optional<platform::MasterKeyBytes> master = key;
  security::SessionKeyStore store;
  if (ResultCode rc = security::CheckSessionKey(std::u16string(wrapped.begin(), wrapped.end()),
                                                codePage, master, store);
      rc != RC_OK)
    return Error(rc);
  std::string out[3];
  const struct {
    bool masterIv;
    uint32_t mode;
    const std::vector<uint8_t>& data;
  } items[] = {{true, security::CRYPT_MODE_CBC, serial},
               {true, security::CRYPT_MODE_CBC, tac},
               {false, security::CRYPT_MODE_ECB, tac}};
  for (int i = 0; i < 3; ++i)
    if (ResultCode rc = security::EncryptToHex(
            items[i].masterIv, items[i].mode, items[i].data.data(),
            static_cast<uint32_t>(items[i].data.size()), out[i], master, store);
        rc != RC_OK)
      return Error(rc);
  return out[0] + " " + out[1] + " " + out[2];
}

}  // namespace

int main() {
  auto codePage = platform::MakeCodePage(950);
  for (std::string line; std::getline(std::cin, line);)
    std::cout << Answer(line, *codePage) << std::endl;
  return 0;
}
