// Start-up to the reply of `create` and a property get, and the peak memory then: the first
// thing a page waits for, once per page object.
#include <stdexcept>

#include "bench_setup.h"
#include "child.h"
#include "table.h"

namespace kolvane::bench {
namespace {

struct Run {
  double ms = 0;
  double peakMb = 0;
};

Run StartAndAsk(const std::string& path, const std::map<std::string, std::string>& env) {
  const auto start = Clock::now();
  Child child({path}, env);
  const std::string created = child.Exchange(Request(
      1, "create", "\"origin\":\"https://bank.example\",\"top_origin\":\"https://bank.example\""));
  const std::string issuer = child.Exchange(Request(2, "Issuer", "\"object\":1,\"args\":[]"));
  Run run{MsSince(start), child.PeakKb() / 1024.0};
  if (created.find("\"object\":1") == std::string::npos ||
      issuer.find("\"hresult\":0") == std::string::npos)
    throw std::runtime_error(path + " answered " + created + " and " + issuer);
  child.StopCleanly(path);
  return run;
}

}  // namespace

void BenchStartup(const Plan& plan, const BenchFolder& folder) {
  const auto env = folder.HostEnv(folder.Settings("startup"));
  Samples hostMs, floorMs, hostMb, floorMb;
  // Page cache and dynamic loader warm for both before anything counts.
  StartAndAsk(kHostPath, env);
  StartAndAsk(kMinimalHostPath, env);
  Interleave(
      plan.Rounds(200, 40),
      [&] {
        Run r = StartAndAsk(kHostPath, env);
        hostMs.Add(r.ms);
        hostMb.Add(r.peakMb);
      },
      [&] {
        Run r = StartAndAsk(kMinimalHostPath, env);
        floorMs.Add(r.ms);
        floorMb.Add(r.peakMb);
      });
  PrintRow("start-up to create + property get reply", hostMs, floorMs, "ms", "<= 1.3 x floor");
  PrintRow("peak memory (VmHWM) before any dialog", hostMb, floorMb, "MB", "<= 8 MB");
}

}  // namespace kolvane::bench
