// The card's account data record: the walk of its elements and the login identity.
#include <cstdint>
#include <span>
#include <string>

#include "card/account_record.h"
#include "fuzz_support.h"

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> record(data, size);
  card::AccountList accounts;
  std::string issuer, comment;
  card::ParseAccountRecord(record, fuzz::Cp950(), accounts, issuer, comment);
  KOLVANE_FUZZ_CHECK(issuer.size() <= size && comment.size() <= 2 * size);
  for (const auto& account : accounts)
    KOLVANE_FUZZ_CHECK(!account.empty() && account != "0000000000000000");
  KOLVANE_FUZZ_CHECK(card::LoginRecordText(record).size() <= size);
  return 0;
}
