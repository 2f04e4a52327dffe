#pragma once
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace kolvane::test {

// True when `program` is an executable in a folder of PATH (or of /usr/sbin and /sbin, where
// daemons live and a user's PATH may not reach).
inline bool ProgramInstalled(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace kolvane::test
