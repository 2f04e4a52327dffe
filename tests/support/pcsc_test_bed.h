#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "kolvane-card/virtual_card.h"
#include "support/private_pcscd.h"

namespace kolvane::test {

// Tests against the real pcscd: one private pcscd per test process (started on first use, stopped
// at exit) and virtual cards in its two readers. Where the private pcscd cannot run (no root), the
// tests skip, saying why, before any fixture's SetUp.
class PcscTestBed : public ::testing::Test {
 public:
  PcscTestBed();

  static PrivatePcscd& Pcscd();
  static std::string ReaderName(int reader) { return PrivatePcscd::ReaderName(reader); }

 protected:
  void SetUp() override;
  // Takes the cards out and waits until pcscd has seen them go.
  void TearDown() override;

  // A card in reader 0 or 1, replacing one there before. When inserted, it returns once pcscd
  // sees the card, restarting pcscd if it does not.
  tools::VirtualCard& PutCard(int reader, bool inserted, tools::VirtualCardConfig config);
  // The default card, copied from one kept for the purpose: g++ 12 takes the strings of a
  // temporary config (a default argument) destroyed in the caller for maybe uninitialized
  // (-Wmaybe-uninitialized) in release builds.
  tools::VirtualCard& PutCard(int reader, bool inserted = true);
  tools::VirtualCard& Card(int reader);
  // Change the card's position and wait until pcscd agrees.
  void InsertCard(int reader);
  void RemoveCard(int reader);
  // pcscd can stop noticing cards after a client dropped a handle to a vanished one: when an
  // inserted card is not seen within a few seconds, the cards reconnect, and if that is not
  // enough, pcscd is restarted.
  void EnsureHealthy();

 private:
  std::array<std::unique_ptr<tools::VirtualCard>, 2> m_cards;
};

}  // namespace kolvane::test
