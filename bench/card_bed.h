#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "kolvane-card/virtual_card.h"
#include "support/private_pcscd.h"
#include "table.h"

namespace kolvane::bench {

// The tests' private pcscd (its own mount namespace; needs root) with kolvane-card in reader 0
// and reader 1 empty. Clients started after it reach it through PCSCLITE_CSOCK_NAME.
class CardBed {
 public:
  // One per run: the PC/SC client library keeps the first pcscd socket it was given.
  static CardBed& Shared();
  ~CardBed();
  std::string ReaderName() const { return test::PrivatePcscd::ReaderName(0); }
  tools::VirtualCard& Card() { return *m_card; }
  // When the card last answered SELECT of the application: the end of the card steps before
  // the first PIN entry.
  Clock::time_point LastSelectApplication() const {
    return Clock::time_point(Clock::duration(m_lastSelect.load()));
  }

 private:
  CardBed();

  test::PrivatePcscd m_pcscd;
  std::atomic<Clock::rep> m_lastSelect{0};
  std::unique_ptr<tools::VirtualCard> m_card;
};

}  // namespace kolvane::bench
