#pragma once
#include <string>
#include <vector>

namespace kolvane::cli::test {

struct ProcessResult {
  int exitCode = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` (searched in PATH) with `args`, feeding `input` on standard input.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "");

}  // namespace kolvane::cli::test
