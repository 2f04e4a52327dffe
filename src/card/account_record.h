#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace kolvane::card {

// The account list: the card's account numbers in chain order, as 8-bit text.
using AccountList = std::vector<std::string>;

// Walks the tag-length-value chain of the account data record: tag 1 replaces `issuerBank`
// (trimmed), tag 2 rebuilds `comment` as hex, any other tag appends a trimmed account number
// unless it is empty or sixteen zeros. The walk stays inside `record`: an element whose value
// runs past its end is cut off and ends the walk.
void ParseAccountRecord(std::span<const uint8_t> record, const platform::CodePage& codePage,
                        AccountList& accounts, std::string& issuerBank, std::string& comment);

// The record as text up to its first zero byte (all of it when there is none): the identity
// of the card that a login session was opened with.
std::string LoginRecordText(std::span<const uint8_t> record);

}  // namespace kolvane::card
