#pragma once
#include <cstdlib>
#include <map>
#include <string>

namespace kolvane::bench {

// How long and how often: the full run or --quick.
struct Plan {
  bool quick = false;
  int Rounds(int full, int few) const { return quick ? few : full; }
};

// A folder of the run's own with the host's settings, and the page's wrapped session key.
class BenchFolder {
 public:
  BenchFolder();
  ~BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::string& Path() const { return m_path; }
  // A settings file (mode 0600) that allows https://bank.example, with the test master key and
  // `extra` lines; returns its path.
  std::string Settings(const std::string& name, const std::string& extra = "") const;
  // The wrapped session key as a page hands it in (hex).
  const std::string& WrappedKey() const { return m_wrappedKey; }
  // The environment of a host with these settings.
  std::map<std::string, std::string> HostEnv(const std::string& settings) const;

 private:
  std::string m_path;
  std::string m_wrappedKey;
};

// The binaries measured, from the build; $KOLVANE_BENCH_HOST names another kolvane-host (a
// sanitizer build, to see what went wrong in one).
inline const char* const kHostPath =
    std::getenv("KOLVANE_BENCH_HOST") ? std::getenv("KOLVANE_BENCH_HOST") : KOLVANE_HOST_PATH;
inline const char* kMinimalHostPath = KOLVANE_MINIMAL_HOST_PATH;
inline const char* kMinimalPcscClientPath = KOLVANE_MINIMAL_PCSC_CLIENT_PATH;
inline const char* kMinimalQtDialogPath = KOLVANE_MINIMAL_QT_DIALOG_PATH;
inline const char* kOneReaderPcscPath = KOLVANE_ONE_READER_PCSC;

void BenchStartup(const Plan& plan, const BenchFolder& folder);
void BenchOperations(const Plan& plan, const BenchFolder& folder);
void BenchDigest(const Plan& plan, const BenchFolder& folder);
void BenchDialogs(const Plan& plan, const BenchFolder& folder);
// Google Benchmark's per-call costs, as rows of the same table.
void BenchPerCall(const Plan& plan);
// Kolvane.DLL under Wine against its floor; $KOLVANE_BENCH_WINDOWS_BUILD names the Windows build
// folder (scripts/bench makes it).
void BenchWindows(const Plan& plan, const BenchFolder& folder);

}  // namespace kolvane::bench
