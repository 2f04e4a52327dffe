#include "bench_setup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bank/bank_side.h"
#include "base/hex.h"
#include "platform/settings.h"

namespace kolvane::bench {
namespace {

constexpr char kMasterKey[] = "00112233445566778899AABBCCDDEEFF";
constexpr char kSessionKey[] = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

}  // namespace

BenchFolder::BenchFolder() {
  char pattern[] = "/tmp/kolvane-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  platform::MasterKeyBytes master;
  security::SessionKeyBytes session;
  base::HexToBytes(kMasterKey, master.data(), master.size());
  base::HexToBytes(kSessionKey, session.data(), session.size());
  if (bank::WrapSessionKey(master, session, m_wrappedKey) != 0)
    throw std::runtime_error("cannot wrap the session key");
}

BenchFolder::~BenchFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(m_path, ignored);
}

std::string BenchFolder::Settings(const std::string& name, const std::string& extra) const {
  const std::string path = m_path + "/" + name + ".conf";
  std::ofstream(path) << "master_key = " << kMasterKey
                      << "\nallowed_origins = https://bank.example\n"
                      << extra;
  chmod(path.c_str(), 0600);
  return path;
}

std::map<std::string, std::string> BenchFolder::HostEnv(const std::string& settings) const {
  return {{"KOLVANE_CONFIG", settings}, {"LC_ALL", "C"}};
}

}  // namespace kolvane::bench
