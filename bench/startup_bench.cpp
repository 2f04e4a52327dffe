// Start-up to the reply of `create` and a property get, and the peak memory then and after a
// pause such as a page makes before its first operation: the first thing a page waits for, once
// per page object, and what the host weighs while the page's user reads the page.
#include <stdexcept>
#include <thread>

#include "bench_setup.h"
#include "child.h"
#include "table.h"

namespace kolvane::bench {
namespace {

// A page that creates its object on load and calls it once the user has read the page: the
// host does whatever it defers to quiet moments (loading its cryptography) by then.
constexpr auto kPagePause = std::chrono::milliseconds(300);

struct Run {
  double ms = 0;
  double peakMb = 0;
  double pausedPeakMb = 0;
};

Run StartAndAsk(const std::string& path, const std::map<std::string, std::string>& env,
                bool pause) {
  const auto start = Clock::now();
  Child child({path}, env);
  const std::string created = child.Exchange(Request(
      1, "create", "\"origin\":\"https://bank.example\",\"top_origin\":\"https://bank.example\""));
  const std::string issuer = child.Exchange(Request(2, "Issuer", "\"object\":1,\"args\":[]"));
  Run run{MsSince(start), child.PeakKb() / 1024.0, 0};
  if (created.find("\"object\":1") == std::string::npos ||
      issuer.find("\"hresult\":0") == std::string::npos)
    throw std::runtime_error(path + " answered " + created + " and " + issuer);
  if (pause) {
    std::this_thread::sleep_for(kPagePause);
    run.pausedPeakMb = child.PeakKb() / 1024.0;
  }
  child.StopCleanly(path);
  return run;
}

}  // namespace

void BenchStartup(const Plan& plan, const BenchFolder& folder) {
  const auto env = folder.HostEnv(folder.Settings("startup"));
  Samples hostMs, floorMs, hostMb, floorMb, hostPausedMb, floorPausedMb;
  // Page cache and dynamic loader warm for both before anything counts.
  StartAndAsk(kHostPath, env, false);
  StartAndAsk(kMinimalHostPath, env, false);
  Interleave(
      plan.Rounds(200, 100),
      [&] {
        Run r = StartAndAsk(kHostPath, env, false);
        hostMs.Add(r.ms);
        hostMb.Add(r.peakMb);
      },
      [&] {
        Run r = StartAndAsk(kMinimalHostPath, env, false);
        floorMs.Add(r.ms);
        floorMb.Add(r.peakMb);
      });
  Interleave(
      plan.Rounds(20, 6), [&] { hostPausedMb.Add(StartAndAsk(kHostPath, env, true).pausedPeakMb); },
      [&] { floorPausedMb.Add(StartAndAsk(kMinimalHostPath, env, true).pausedPeakMb); });
  PrintRow("start-up to create + property get reply", hostMs, floorMs, "ms", Goal::Ratio(1.2));
  PrintRow("peak memory (VmHWM) at that reply", hostMb, floorMb, "MB", Goal::Shown());
  PrintRow("peak memory (VmHWM) 300 ms later, before any dialog", hostPausedMb, floorPausedMb, "MB",
           Goal::AtMost(4));
  PrintNote("  how started", "host and floor alike, by posix_spawn from the bench");
}

}  // namespace kolvane::bench
