// The card side of the browser tests and the demo: a private pcscd with the virtual card in
// reader 0, run as a child of a script. With --xvfb it starts an X server of its own for the real
// dialogs, with --display D it uses D. It prints one JSON line (socket, reader, card key, display,
// and the vpcd port of the other reader, empty, for a card program of the caller's) once the card
// is seen, then takes commands on standard input, one a line, and answers each with
// one line:
//   exclusive MS   connect to the card exclusively, retrying for up to MS ms: "ok" or the code
//   tac            the TAC of the card's last TAC answer, hex ("" when none)
//   signed         the data of the card's last TAC command, what it signed, hex ("" when none)
// and with a display:
//   dialog S       wait up to S s for exactly one dialog, focus it: its window or "none"
//   gone W S       wait up to S s until window W is no longer shown: "ok" or "stayed"
//   x ARGS         run xdotool ARGS: "ok" or "failed"
//   shot W PATH    save window W ("root": the screen) as a PNG at PATH: "ok" or "failed"
// End of input stops the card, pcscd and the X server. Where the private pcscd cannot run, the
// one line is {"skip": why} and the bed exits.
#include <winscard.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "base/hex.h"
#include "kolvane-card/virtual_card.h"
#include "support/private_pcscd.h"
#include "support/xvfb.h"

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

std::string LastSigned(const tools::VirtualCard& card) {
  std::string data;
  for (const auto& entry : card.Log()) {
    const tools::Bytes& c = entry.command;
    if (c.size() < 5 || c[1] != 0xE2 || c.size() < size_t{5} + c[4]) continue;
    data = base::BytesToHex(c.data() + 5, c[4]);
  }
  return data;
}

const char* Ok(bool ok, const char* otherwise) { return ok ? "ok" : otherwise; }

// The display commands; false when `command` is none of them.
bool Display(const test::Xvfb& x, const std::string& command, std::istringstream& words) {
  std::string rest;
  if (command == "dialog") {
    int seconds = 10;
    words >> seconds;
    const std::string window = x.OnlyDialog(seconds);
    const bool focused = !window.empty() && x.Xdotool("windowfocus --sync " + window);
    std::cout << (focused ? window : "none") << std::endl;
  } else if (command == "gone") {
    std::string window;
    int seconds = 10;
    words >> window >> seconds;
    std::cout << Ok(x.WaitGone(window, seconds), "stayed") << std::endl;
  } else if (command == "x") {
    std::getline(words >> std::ws, rest);
    std::cout << Ok(x.Xdotool(rest), "failed") << std::endl;
  } else if (command == "shot") {
    std::string window;
    words >> window;
    std::getline(words >> std::ws, rest);
    std::cout << Ok(x.Screenshot(rest, window), "failed") << std::endl;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!test::PrivatePcscd::Unavailable().empty()) {
    std::cout << nlohmann::json{{"skip", test::PrivatePcscd::Unavailable()}}.dump() << std::endl;
    return 0;
  }
  try {
    std::unique_ptr<test::Xvfb> x;
    const std::string option = argc > 1 ? argv[1] : "";
    if (option == "--xvfb") {
      x = std::make_unique<test::Xvfb>();
      if (x->Display().empty()) {
        std::fprintf(stderr, "pcsc_bed: Xvfb did not start\n");
        return 1;
      }
    } else if (option == "--display" && argc > 2) {
      x = std::make_unique<test::Xvfb>(argv[2]);
    } else if (!option.empty()) {
      std::fprintf(stderr, "usage: kolvane_browser_pcsc_bed [--xvfb | --display D]\n");
      return 2;
    }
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
                                {"otherReaderPort", pcscd.ReaderPort(1)},
                                {"cardKey", base::BytesToHex(cardKey.data(), cardKey.size())},
                                {"display", x ? x->Display() : ""}}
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
      } else if (command == "signed") {
        std::cout << LastSigned(card) << std::endl;
      } else if (!x || !Display(*x, command, words)) {
        std::cout << "unknown command" << std::endl;
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pcsc_bed: %s\n", e.what());
    return 1;
  }
}
