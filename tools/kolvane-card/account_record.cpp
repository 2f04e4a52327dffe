/*
 * Encodes account data as a flat tag-length-value byte string in memory, with a single zero byte
 * in the tag position to end it.
 */
#include "account_record.h"

#include <algorithm>

namespace kolvane::tools {

namespace {

void AppendElement(Bytes& record, uint8_t tag, const Bytes& value) {
  // The length has to fit one byte, and the same capped value limits the copy, so both agree: 300
  // bytes are stored as length 255 and the first 255 bytes.
  size_t length = std::min<size_t>(value.size(), 255);
  record.push_back(tag);
  record.push_back(static_cast<uint8_t>(length));
  record.insert(record.end(), value.begin(), value.begin() + length);
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace

Bytes BuildAccountRecord(const std::string& issuerBank, const Bytes& comment,
                         const std::vector<std::string>& accounts) {
  Bytes record;
  AppendElement(record, 1, TextBytes(issuerBank));
  AppendElement(record, 2, comment);
  uint8_t tag = 3;
  for (const std::string& account : accounts) AppendElement(record, tag++, TextBytes(account));
  record.push_back(0);
  return record;
}

Bytes DefaultAccountRecord() {
  return BuildAccountRecord("822", {0x12, 0x34, 0x56, 0x78},
                            {"8220001234567890", "8220009876543210"});
}

}  // namespace kolvane::tools
