// The card side of the browser tests: a private pcscd with the virtual card in reader 0, run as a
// child of a test script. It prints one JSON line (socket, reader, card key) once the card is
// seen, then takes commands on standard input, one a line, and answers each with one line:
//   exclusive MS   connect to the card exclusively, retrying for up to MS ms: "ok" or the code
//   tac            the TAC of the card's last TAC answer, hex ("" when none)
// End of input stops the card and pcscd. Where the private pcscd cannot run, the one line is
// {"skip": why} and the bed exits.
#include <winscard.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "base/hex.h"
#include "kolvane-card/virtual_card.h"
#include "support/private_pcscd.h"

namespace {

using namespace kolvane;

std::string Exclusive(const std::string& reader, int limitMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  LONG rc = 0;
  do {
    SCARDCONTEXT context = 0;
    rc = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    if (rc == SCARD_S_SUCCESS) {
      SCARDHANDLE card = 0;
      DWORD protocol = 0;
      rc = SCardConnect(context, reader.c_str(), SCARD_SHARE_EXCLUSIVE,
                        SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol);
      if (rc == SCARD_S_SUCCESS) SCardDisconnect(card, SCARD_LEAVE_CARD);
      SCardReleaseContext(context);
      if (rc == SCARD_S_SUCCESS) return "ok";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  char text[24];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(rc));
  return text;
}

// The card's answer to E2 is L1, the serial number, one byte, L2, the TAC, 90 00.
std::string LastTac(const tools::VirtualCard& card) {
  std::string tac;
  for (const auto& entry : card.Log()) {
    if (entry.command.size() < 2 || entry.command[1] != 0xE2 || !entry.response) continue;
    const tools::Bytes& r = *entry.response;
    if (r.empty()) continue;
    const size_t at = static_cast<size_t>(r[0]) + 3;
    if (r.size() < at + 8 + 2) continue;
    tac = base::BytesToHex(r.data() + at, 8);
  }
  return tac;
}

}  // namespace

int main() {
  if (!test::PrivatePcscd::Unavailable().empty()) {
    std::cout << nlohmann::json{{"skip", test::PrivatePcscd::Unavailable()}}.dump() << std::endl;
    return 0;
  }
  try {
    test::PrivatePcscd pcscd;
    pcscd.Start();
    tools::VirtualCardConfig config;
    config.port = pcscd.ReaderPort(0);
    tools::VirtualCard card(config);
    const std::string reader = test::PrivatePcscd::ReaderName(0);
    if (!pcscd.WaitForCard(reader, true)) {
      std::fprintf(stderr, "pcsc_bed: pcscd does not see the card\n%s", pcscd.Output().c_str());
      return 1;
    }
    const tools::Bytes cardKey = card.CardKey();
    std::cout << nlohmann::json{{"socket", pcscd.SocketPath()},
                                {"reader", reader},
                                {"readers", pcscd.Readers()},
                                {"cardKey", base::BytesToHex(cardKey.data(), cardKey.size())}}
                     .dump()
              << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "exclusive") {
        int ms = 1000;
        words >> ms;
        std::cout << Exclusive(reader, ms) << std::endl;
      } else if (command == "tac") {
        std::cout << LastTac(card) << std::endl;
      } else {
        std::cout << "unknown command" << std::endl;
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pcsc_bed: %s\n", e.what());
    return 1;
  }
}
