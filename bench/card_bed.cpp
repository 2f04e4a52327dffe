/*
 * Starts a private pcscd, connects a virtual card to reader 0 and returns once pcscd reports the
 * card.
 */
#include "card_bed.h"

#include <stdexcept>

namespace kolvane::bench {

CardBed& CardBed::Shared() {
  static CardBed bed;
  return bed;
}

CardBed::CardBed() {
  m_pcscd.Start();
  tools::VirtualCardConfig config;
  config.port = m_pcscd.ReaderPort(0);
  m_card = std::make_unique<tools::VirtualCard>(config, [this](const tools::LogEntry& entry) {
    const auto& c = entry.command;
    // Matches SELECT by name; selecting a file (P1 = 02) leaves the time alone.
    if (c.size() >= 3 && c[1] == 0xA4 && c[2] == 0x04)
      m_lastSelect = Clock::now().time_since_epoch().count();
  });
  if (!m_pcscd.WaitForCard(ReaderName(), true))
    throw std::runtime_error("pcscd does not see kolvane-card:\n" + m_pcscd.Output());
}

CardBed::~CardBed() {
  // The card goes before the daemon it is connected to.
  m_card.reset();
  m_pcscd.Stop();
}

}  // namespace kolvane::bench
