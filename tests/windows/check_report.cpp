/*
 * Prints the check lines and ends the program with status 1 at the first failed check.
 */
#include "check_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kolvane::wine_check {

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  // Flushed per line, so a reader on a pipe sees it while the program still runs.
  std::fflush(stdout);
}

void Fail(const std::string& what) {
  Say("FAIL: %s", what.c_str());
  std::exit(1);
}

void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
  Say("ok: %s", what.c_str());
}

}  // namespace kolvane::wine_check
