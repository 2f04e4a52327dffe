// The shared session key vectors (argument 1) against the CryptoAPI form, under Wine. Prints
// "PASS session_vectors" last and exits 0 only when every vector held.
#include <cstdio>

#include "session_vectors.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: kolvane_session_vectors FILE\n");
    return 2;
  }
  auto faults = kolvane::security::test::RunSessionVectors(argv[1]);
  for (const auto& fault : faults) std::printf("FAIL %s\n", fault.c_str());
  if (faults.empty()) std::printf("PASS session_vectors\n");
  return faults.empty() ? 0 : 1;
}
