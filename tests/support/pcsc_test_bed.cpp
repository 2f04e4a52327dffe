/*
 * Puts the tests' virtual cards into the two readers of one pcscd shared by the whole process, and
 * takes the reader state that pcscd reports as the truth. After a card is put, moved or taken out,
 * a bounded wait follows. Inserted cards go through EnsureHealthy(), which first waits, then
 * reconnects the cards, then restarts pcscd. TearDown() empties both readers, because the next
 * test gets the same pcscd.
 */
#include "support/pcsc_test_bed.h"

#include <stdexcept>

#include "support/skip.h"

namespace kolvane::test {

namespace {

constexpr std::chrono::seconds kHealthyLimit{3};

// A skip in the fixture's constructor keeps GoogleTest from running SetUp, the body and TearDown.
void SkipWithoutPrivatePcscd() { KOLVANE_SKIP_IF_UNAVAILABLE(PrivatePcscd::Unavailable()); }

}  // namespace

PcscTestBed::PcscTestBed() { SkipWithoutPrivatePcscd(); }

PrivatePcscd& PcscTestBed::Pcscd() {
  static PrivatePcscd pcscd;
  // Runs on each call, not just the first, so Start() has to cope with a pcscd that is already up.
  pcscd.Start();
  return pcscd;
}

void PcscTestBed::SetUp() { Pcscd(); }

void PcscTestBed::TearDown() {
  bool gone = true;
  for (int reader = 0; reader < 2; ++reader) {
    if (!m_cards[reader]) continue;
    m_cards[reader].reset();
    // The wait stands left of && so that reader 1 is still waited for when reader 0 has failed.
    gone = Pcscd().WaitForCard(ReaderName(reader), false, kHealthyLimit) && gone;
  }
  if (!gone) Pcscd().Restart();
}

tools::VirtualCard& PcscTestBed::PutCard(int reader, bool inserted,
                                         tools::VirtualCardConfig config) {
  if (reader < 0 || reader > 1) throw std::out_of_range("vpcd has readers 0 and 1");
  m_cards[reader].reset();
  // Without this wait, the old card could pass for the new one in the check after the insert.
  if (!Pcscd().WaitForCard(ReaderName(reader), false)) Pcscd().Restart();
  config.port = Pcscd().ReaderPort(reader);
  config.inserted = inserted;
  m_cards[reader] = std::make_unique<tools::VirtualCard>(std::move(config));
  if (inserted) EnsureHealthy();
  return *m_cards[reader];
}

tools::VirtualCard& PcscTestBed::PutCard(int reader, bool inserted) {
  static const tools::VirtualCardConfig kDefaultCard;
  return PutCard(reader, inserted, kDefaultCard);
}

tools::VirtualCard& PcscTestBed::Card(int reader) {
  if (reader < 0 || reader > 1 || !m_cards[reader]) throw std::logic_error("no card put there");
  return *m_cards[reader];
}

void PcscTestBed::InsertCard(int reader) {
  Card(reader).Insert();
  EnsureHealthy();
}

void PcscTestBed::RemoveCard(int reader) {
  Card(reader).Remove();
  if (!Pcscd().WaitForCard(ReaderName(reader), false)) {
    throw std::runtime_error("pcscd still sees the removed card in " + ReaderName(reader));
  }
}

void PcscTestBed::EnsureHealthy() {
  // The limit holds for each inserted card in turn, not for both together; removed cards are not
  // waited for.
  auto seen = [this](std::chrono::milliseconds limit) {
    for (int reader = 0; reader < 2; ++reader) {
      if (m_cards[reader] && m_cards[reader]->IsInserted() &&
          !Pcscd().WaitForCard(ReaderName(reader), true, limit)) {
        return false;
      }
    }
    return true;
  };
  auto reconnect = [this] {
    for (auto& card : m_cards) {
      if (card) card->Reconnect();
    }
  };
  if (seen(kHealthyLimit)) return;
  // A fresh connection is usually enough for vpcd to poll the card again.
  reconnect();
  if (seen(kHealthyLimit)) return;
  Pcscd().Restart();
  reconnect();
  if (!seen(PrivatePcscd::kWaitLimit)) {
    throw std::runtime_error("pcscd does not see the inserted cards even after a restart:\n" +
                             Pcscd().Output());
  }
}

}  // namespace kolvane::test
