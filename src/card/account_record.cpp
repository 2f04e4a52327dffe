/*
 * Turns raw card records into values for the caller. The account walk steps from one tag and
 * length pair to the next and reports through the caller's references, so a field whose tag does
 * not occur keeps its earlier value and accounts are added to those already listed.
 */
#include "card/account_record.h"

#include <algorithm>

#include "base/hex.h"
#include "platform/text_scan.h"

namespace kolvane::card {
namespace {

constexpr uint8_t kTagIssuerBank = 1;
constexpr uint8_t kTagComment = 2;
constexpr std::string_view kNoAccount = "0000000000000000";

}  // namespace

void ParseAccountRecord(std::span<const uint8_t> record, const platform::CodePage& codePage,
                        AccountList& accounts, std::string& issuerBank, std::string& comment) {
  size_t at = 0;
  // A tag needs its length byte after it, and a zero tag ends the chain.
  while (at + 1 < record.size() && record[at] != 0) {
    const uint8_t tag = record[at];
    const size_t length = record[at + 1];
    const size_t valueAt = at + 2;
    // A cut-off element is not taken: its bytes are not the value the card meant.
    if (valueAt + length > record.size()) break;
    std::string_view value(reinterpret_cast<const char*>(record.data() + valueAt), length);
    if (tag == kTagIssuerBank) {
      issuerBank = std::string(platform::TrimWhiteSpace(value, &codePage));
    } else if (tag == kTagComment) {
      comment = base::BytesToHex(record.data() + valueAt, length);
    } else {
      std::string account(platform::TrimWhiteSpace(value, &codePage));
      if (!account.empty() && account != kNoAccount) accounts.push_back(std::move(account));
    }
    // With 03 02 41 42 at offset 0, the value starts at 2 and the next tag at 4.
    at = valueAt + length;
  }
}

std::string LoginRecordText(std::span<const uint8_t> record) {
  auto end = std::find(record.begin(), record.end(), uint8_t{0});
  return std::string(record.begin(), end);
}

}  // namespace kolvane::card
