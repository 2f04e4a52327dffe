#pragma once
// Runs session_vectors.txt against this build's session crypto; shared by the Linux suite and
// the Windows one, so that both forms answer the same table.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/hex.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "security/session_crypto.h"
#include "security/session_key.h"
#include "security/session_key_store.h"

namespace kolvane::security::test {

// Each mismatch as a line naming the vector's line number; "cannot read" when the file is not
// there or holds a line of another kind.
inline std::vector<std::string> RunSessionVectors(const std::string& path) {
  std::vector<std::string> faults;
  std::ifstream file(path);
  if (!file) return {"cannot read " + path};
  auto codePage = platform::MakeCodePage(950);
  std::optional<platform::MasterKeyBytes> master;
  SessionKeyStore store;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind, a, b, c;
    words >> kind >> a >> b >> c;
    std::string where = path + ":" + std::to_string(number) + ": ";
    if (kind == "master") {
      platform::MasterKeyBytes key;
      if (a.size() != 32 || !base::HexToBytes(a, key.data(), key.size()))
        return {where + "cannot read the master key"};
      master = key;
    } else if (kind == "check") {
      ResultCode got =
          CheckSessionKey(std::u16string(a.begin(), a.end()), *codePage, master, store);
      char text[16];
      std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(got));
      if (b != text) faults.push_back(where + "check gave " + text + ", want " + b);
      SessionKeyBytes stored;
      if (!c.empty() && (!store.Get(stored) || base::BytesToHex(stored.data(), stored.size()) != c))
        faults.push_back(where + "check did not store the session key " + c);
    } else if (kind == "encrypt") {
      bool masterIv = a == "cbc-master-iv";
      uint32_t mode = a == "ecb" ? CRYPT_MODE_ECB : CRYPT_MODE_CBC;
      if (!masterIv && a != "cbc-zero-iv" && a != "ecb") return {where + "cannot read the mode"};
      std::string plainHex = b == "-" ? "" : b;
      std::vector<uint8_t> plain(plainHex.size() / 2);
      base::HexToBytes(plainHex, plain.data(), plain.size());
      std::string out;
      ResultCode rc = EncryptToHex(masterIv, mode, plain.data(),
                                   static_cast<uint32_t>(plain.size()), out, master, store);
      if (rc != RC_OK || out != c)
        faults.push_back(where + "encrypt gave [" + out + "] (" + std::to_string(rc) + "), want " +
                         c);
    } else {
      return {where + "cannot read the line"};
    }
  }
  return faults;
}

}  // namespace kolvane::security::test
