#pragma once
#include <string>
#include <string_view>

namespace kolvane::transaction {

// Formats an amount text (digits with at most one "."; without one the last two digits are the
// hundredths) with two decimals, rounded half away from zero, grouped by three with ",".
// Returns the characters written including the terminating null; 0 with last error 87 for an
// invalid text (empty, another character, a second ".", over 20 characters, or over 19
// without "."), leaving `out` unchanged.
int FormatAmount(std::string_view amount, std::string& out);

}  // namespace kolvane::transaction
