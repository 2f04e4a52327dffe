#pragma once
#include <string>

// The report of a check program run under Wine: one line per check, to stdout at once; the
// first failure ends the program with status 1.
namespace kolvane::wine_check {

void Say(const char* format, ...);
[[noreturn]] void Fail(const std::string& what);
void Expect(bool ok, const std::string& what);

}  // namespace kolvane::wine_check
