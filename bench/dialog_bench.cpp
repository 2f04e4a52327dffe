// The dialogs on a real X display (Xvfb): the page's call to the first dialog painted, and PIN
// OK to the confirmation painted, against a minimal Qt program showing like dialogs; the peak
// memory with the first dialog shown. Painting is seen from outside through the DAMAGE
// extension, the same way for both.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "bench_setup.h"
#include "card_bed.h"
#include "child.h"
#include "paint_watch.h"
#include "support/xvfb.h"
#include "table.h"

extern char** environ;

namespace kolvane::bench {
namespace {

// Types the PIN into the window and presses Enter, without waiting: the events it causes are
// timed while it runs.
pid_t TypePin(const std::string& display, unsigned long window) {
  const std::string id = std::to_string(window);
  std::vector<std::string> words{"/usr/bin/xdotool",
                                 "windowfocus",
                                 "--sync",
                                 id,
                                 "key",
                                 "--delay",
                                 "0",
                                 "1",
                                 "2",
                                 "3",
                                 "4",
                                 "5",
                                 "6",
                                 "Return"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string displayVar = "DISPLAY=" + display;
  std::vector<char*> env{displayVar.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0)
    throw std::runtime_error("cannot run xdotool");
  return pid;
}

void Reap(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("xdotool failed");
}

struct DialogFigures {
  Samples firstMs, afterCardMs, confirmMs, peakMb;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// From `start` to the first dialog painted, then PIN OK to the next dialog painted.
void TimeDialogs(PaintWatch& watch, const std::string& display, Child& child,
                 Clock::time_point start, DialogFigures& f) {
  unsigned long pinWindow = 0, confirmWindow = 0;
  const auto painted = watch.WaitPainted(pinWindow);
  f.firstMs.Add(Ms(painted - start));
  // The floor has no card steps: its start is where they would have ended.
  const auto cardDone = CardBed::Shared().LastSelectApplication();
  f.afterCardMs.Add(Ms(painted - std::max(start, cardDone)));
  f.peakMb.Add(child.PeakKb() / 1024.0);
  const pid_t typing = TypePin(display, pinWindow);
  const auto ok = watch.WaitGone(pinWindow);
  const auto confirmPainted = watch.WaitPainted(confirmWindow);
  Reap(typing);
  f.confirmMs.Add(Ms(confirmPainted - ok));
}

}  // namespace

void BenchDialogs(const Plan& plan, const BenchFolder& folder) {
  test::Xvfb xvfb;
  if (xvfb.Display().empty()) throw std::runtime_error("no X server: " + xvfb.Unavailable());
  PaintWatch watch(xvfb.Display());
  CardBed::Shared();  // the card the operation reads
  // One reader, so that the first dialog is the PIN entry after the wait before the connect.
  auto hostEnv = folder.HostEnv(
      folder.Settings("dialogs", std::string("pcsc_library = ") + kOneReaderPcscPath + "\n"));
  hostEnv["DISPLAY"] = xvfb.Display();
  hostEnv["KOLVANE_TEST_UI"] = "";
  hostEnv["QT_QPA_PLATFORM"] = "xcb";
  // Qt wants a runtime folder of the user's own.
  const std::string runtime = folder.Path() + "/runtime";
  mkdir(runtime.c_str(), 0700);
  hostEnv["XDG_RUNTIME_DIR"] = runtime;
  std::map<std::string, std::string> floorEnv{
      {"DISPLAY", xvfb.Display()}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", runtime}};

  DialogFigures host, floor;
  // A host that fails to exit cleanly does not stop the run: the figures stand, the table
  // says how often it happened.
  int hostRuns = 0, hostFailures = 0, lastStatus = 0;
  auto timeHost = [&] {
    Child child({kHostPath}, hostEnv);
    child.Exchange(
        Request(1, "create",
                "\"origin\":\"https://bank.example\",\"top_origin\":\"https://bank.example\""));
    watch.Drain();
    const nlohmann::json args{"0001",
                              "0002",
                              "1:PCode;2:OutAcno;3:100000;",
                              "Amount:TAC3:N;Bank:OutBankID:S;",
                              "822",
                              folder.WrappedKey(),
                              true};
    const auto start = Clock::now();
    child.SendFrame(Request(2, "GenerateTAC", "\"object\":1,\"args\":" + args.dump()));
    TimeDialogs(watch, xvfb.Display(), child, start, host);
    ++hostRuns;
    if (int status = child.Stop(); status != 0) {
      ++hostFailures;
      lastStatus = status;
    }
  };
  auto timeFloor = [&] {
    watch.Drain();
    const auto start = Clock::now();
    Child child({kMinimalQtDialogPath}, floorEnv);
    TimeDialogs(watch, xvfb.Display(), child, start, floor);
    child.StopCleanly("the minimal Qt program");
  };
  timeHost();
  timeFloor();
  host = DialogFigures{};
  floor = DialogFigures{};
  hostRuns = hostFailures = 0;
  Interleave(plan.Rounds(10, 3), timeHost, timeFloor);
  // The floor is a whole Qt program's start to its first dialog, with no card steps: it shows
  // what painting a like dialog costs, but it does not measure what the host's figures
  // measure, so no ratio is taken.
  PrintValue("page's call to first dialog painted (bCheckCard)", host.firstMs, "ms",
             Goal::AtMost(115));
  PrintValue("  first dialog painted after the card steps", host.afterCardMs, "ms",
             Goal::AtMost(10));
  PrintValue("  a minimal Qt program's start to a like dialog painted", floor.firstMs, "ms",
             Goal::Shown());
  PrintRow("PIN OK to confirmation painted", host.confirmMs, floor.confirmMs, "ms", Goal::Shown());
  PrintRow("peak memory (VmHWM) with the first dialog", host.peakMb, floor.peakMb, "MB",
           Goal::Shown());
  if (hostFailures > 0)
    std::printf(
        "%-50s | %d of %d hosts exited with status %d when their input closed in the "
        "confirmation (expected: 0)\n",
        "  FAULT: host exit", hostFailures, hostRuns, lastStatus);
}

}  // namespace kolvane::bench
