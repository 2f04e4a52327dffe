#pragma once
#include <memory>
#include <string>

#include "kolvane-card/virtual_card.h"
#include "support/private_pcscd.h"

namespace kolvane::bench {

// The tests' private pcscd (its own mount namespace; needs root) with kolvane-card in reader 0
// and reader 1 empty. Clients started after it reach it through PCSCLITE_CSOCK_NAME.
class CardBed {
 public:
  CardBed();
  ~CardBed();
  std::string ReaderName() const { return test::PrivatePcscd::ReaderName(0); }
  tools::VirtualCard& Card() { return *m_card; }

 private:
  test::PrivatePcscd m_pcscd;
  std::unique_ptr<tools::VirtualCard> m_card;
};

}  // namespace kolvane::bench
