/*
 * Walks the chain a card operation depends on, from the PC/SC library through the service and the
 * readers to the card in each reader, and reports a line per link. The library and the service end
 * the check when they fail, because nothing behind them can be asked. The caller's fixes supply
 * the wording that differs between pcscd and the Windows service.
 */
#include "host/cli/doctor_cards.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "card/pcsc_handles.h"
#include "card/winscard_binding.h"
#include "platform/dynamic_library.h"

namespace kolvane::cli {
namespace {

// Spent once for each reader whose first connect fails, so three empty readers add 1.5 seconds.
constexpr auto kArrivalWait = std::chrono::milliseconds(500);

std::string Hex(uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", code);
  return text;
}

}  // namespace

void CheckCards(Report& report, const platform::Settings& settings, const CardServiceFixes& fixes) {
  const std::string library =
      settings.pcscLibrary.empty() ? platform::DefaultPcscLibrary() : settings.pcscLibrary;
  // Declared before the context and the cards, so it is destroyed after them.
  card::WinSCardBinding binding;
  if (!binding.Load(library)) {
    report.Item(Verdict::Fail, "pcsc library", platform::LastLoadFailure(), fixes.library);
    return;
  }
  card::PcscContext context;
  uint32_t rc = context.Establish(binding.Library());
  if (rc != SCARD_S_SUCCESS) {
    report.Item(Verdict::Fail, fixes.service, "not reachable (" + Hex(rc) + ")", fixes.serviceFix);
    return;
  }
  report.Item(Verdict::Ok, fixes.service, "reachable through " + library);
  // The list is fetched in two calls: the first, without a buffer, gives the length, the second
  // fills the text. If the second fails, the text is emptied so that no half-filled buffer is
  // split into names.
  DWORD length = 0;
  std::string readers;
  rc = binding.ListReaders(context.Handle(), nullptr, nullptr, &length);
  if (rc == SCARD_S_SUCCESS && length > 0) {
    readers.assign(length, '\0');
    rc = binding.ListReaders(context.Handle(), nullptr, readers.data(), &length);
    readers.resize(rc == SCARD_S_SUCCESS ? length : 0);
  }
  std::vector<std::string> names;
  // The names come as one text, each ended by a zero, with one more zero at the end. "A\0B\0\0"
  // gives A at 0 and B at 2; at 4 the empty name is skipped and the loop ends.
  for (size_t at = 0; at < readers.size();) {
    size_t end = readers.find('\0', at);
    if (end == std::string::npos) end = readers.size();
    if (end > at) names.push_back(readers.substr(at, end - at));
    at = end + 1;
  }
  if (names.empty()) {
    report.Item(Verdict::Fail, "readers", "none connected (" + Hex(rc) + ")",
                "connect a PC/SC card reader");
  }
  for (const auto& name : names) {
    card::CardHandle card;
    DWORD protocol = 0;
    rc = card.Connect(context, name, SCARD_SHARE_SHARED, protocol);
    if (rc != SCARD_S_SUCCESS) {
      // A card put in a moment ago may not be powered yet: asked once more before the reader
      // is called empty.
      std::this_thread::sleep_for(kArrivalWait);
      rc = card.Connect(context, name, SCARD_SHARE_SHARED, protocol);
    }
    // An empty reader is a warning, since the installation works without a card.
    if (rc == SCARD_S_SUCCESS) {
      report.Item(Verdict::Ok, "reader", "'" + name + "' with a card");
    } else {
      report.Item(Verdict::Warn, "reader", "'" + name + "' without a usable card (" + Hex(rc) + ")",
                  "insert the chip card before a transaction");
    }
  }
}

}  // namespace kolvane::cli
