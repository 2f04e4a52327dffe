#include "card_bed.h"

#include <stdexcept>

namespace kolvane::bench {

CardBed::CardBed() {
  m_pcscd.Start();
  tools::VirtualCardConfig config;
  config.port = m_pcscd.ReaderPort(0);
  m_card = std::make_unique<tools::VirtualCard>(config);
  if (!m_pcscd.WaitForCard(ReaderName(), true))
    throw std::runtime_error("pcscd does not see kolvane-card:\n" + m_pcscd.Output());
}

CardBed::~CardBed() {
  m_card.reset();
  m_pcscd.Stop();
}

}  // namespace kolvane::bench
