// Kolvane.DLL under 32-bit Wine, driven by a small Win32 program as a page drives it, against a
// minimal Win32 client sending the same APDUs through the same stand-in winscard.dll; the first
// call in a fresh process and warm calls apart, each process's calls timed inside it. The card is
// played from this process, so the time of each card command's arrival shows where a call spends
// its time: between the card commands, or around them (the key, the context, the results).
#include "bench_setup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "child.h"
#include "kolvane-card/virtual_card.h"
#include "table.h"
#include "wine_bed.h"

namespace kolvane::bench {
namespace {

using json = nlohmann::json;

// What one program's operation is, for the card: its commands per call, and the places where a
// call's commands belong to two members (Login's end and Transact's start lie between them).
struct Operation {
  std::string name;
  size_t commandsPerCall;
  std::set<size_t> memberStarts;
  json dialogsPerCall;
};

struct Apdu {
  Clock::time_point at;
  tools::Bytes command;
};

// One run of a Windows program: its calls' times and the commands the card saw.
struct ProgramRun {
  std::vector<double> callMs;
  std::vector<Apdu> apdus;
};

class WindowsBench {
 public:
  WindowsBench(const Plan& plan, const BenchFolder& folder, const WineBed& bed)
      : m_plan(plan), m_folder(folder), m_bed(bed) {}

  struct Side {
    // `between`: from one member's last card command to the next member's first.
    Samples first, warm, gaps, between, around;
    std::vector<tools::Bytes> commands;  // of one process
  };
  struct Figures {
    Side host, floor;
  };

  Figures Measure(const Operation& operation) {
    Figures f;
    const int calls = 1 + m_plan.Rounds(10, 5);
    const std::string steps = Steps(operation, calls);
    auto host = [&] {
      Add(f.host, operation, Run("kolvane_vorn_driver", operation, calls, steps));
    };
    auto floor = [&] {
      Add(f.floor, operation, Run("kolvane_minimal_win32_client", operation, calls, steps));
    };
    // Once unmeasured: the disk cache and Wine's own first start.
    host();
    floor();
    f = Figures{};
    Interleave(m_plan.Rounds(10, 3), host, floor);
    return f;
  }

  // One program's calls without a floor, the first process unmeasured.
  Side MeasureAlone(const std::string& program, const Operation& operation) {
    Side side;
    const int calls = 1 + m_plan.Rounds(10, 5);
    const std::string steps = Steps(operation, calls);
    for (int i = 0; i <= m_plan.Rounds(10, 3); ++i) {
      if (i == 1) side = Side{};
      Add(side, operation, Run(program, operation, calls, steps));
    }
    return side;
  }

 private:
  std::string Steps(const Operation& operation, int calls) const {
    json steps = json::array();
    for (int i = 0; i < calls; ++i)
      for (const auto& step : operation.dialogsPerCall) steps.push_back(step);
    const std::string path = m_folder.Path() + "/windows-" + operation.name + ".json";
    std::ofstream(path) << json{{"steps", steps}}.dump();
    return path;
  }

  ProgramRun Run(const std::string& program, const Operation& operation, int calls,
                 const std::string& steps) const {
    ProgramRun run;
    std::mutex mutex;
    tools::VirtualCardConfig config;
    config.port = FreeLoopbackPort();
    // Connects as soon as the program's stand-in listens, before the first call.
    auto card = std::make_unique<tools::VirtualCard>(config, [&](const tools::LogEntry& entry) {
      std::lock_guard lock(mutex);
      run.apdus.push_back({Clock::now(), entry.command});
    });
    Child child(m_bed.Command(program, {operation.name, std::to_string(calls)}),
                m_bed.Env(config.port, {{"KOLVANE_TEST_UI", WineBed::WindowsPath(steps)},
                                        {"KOLVANE_WRAPPED_KEY", m_folder.WrappedKey()}}));
    for (std::string line; (line = child.ReceiveLine(120000)) != "DONE";) {
      if (line.rfind("CALL ", 0) == 0)
        run.callMs.push_back(std::strtod(line.c_str() + 5, nullptr));
      else if (line.rfind("FAIL", 0) == 0)
        throw std::runtime_error(program + " " + operation.name + ": " + line);
    }
    child.StopCleanly(program);
    card.reset();
    if (run.callMs.size() != static_cast<size_t>(calls) ||
        run.apdus.size() != calls * operation.commandsPerCall)
      throw std::runtime_error(
          program + " " + operation.name + ": " + std::to_string(run.callMs.size()) +
          " calls and " + std::to_string(run.apdus.size()) + " card commands, not " +
          std::to_string(calls) + " and " + std::to_string(calls * operation.commandsPerCall));
    return run;
  }

  static void Add(Side& side, const Operation& operation, const ProgramRun& run) {
    const size_t per = operation.commandsPerCall;
    side.commands.clear();
    for (const Apdu& apdu : run.apdus) side.commands.push_back(apdu.command);
    for (size_t call = 0; call < run.callMs.size(); ++call) {
      (call == 0 ? side.first : side.warm).Add(run.callMs[call]);
      if (per == 0 || call == 0) continue;
      const Apdu* apdus = &run.apdus[call * per];
      const double span =
          std::chrono::duration<double, std::milli>(apdus[per - 1].at - apdus[0].at).count();
      side.around.Add(run.callMs[call] - span);
      for (size_t k = 1; k < per; ++k) {
        const double gap =
            std::chrono::duration<double, std::milli>(apdus[k].at - apdus[k - 1].at).count();
        (operation.memberStarts.count(k) ? side.between : side.gaps).Add(gap);
      }
    }
  }

  const Plan& m_plan;
  const BenchFolder& m_folder;
  const WineBed& m_bed;
};

void PrintFigures(const std::string& what, const WindowsBench::Figures& f) {
  PrintRow("DLL " + what + ", first in a process", f.host.first, f.floor.first, "ms",
           Goal::Ratio(1.1));
  PrintRow("DLL " + what + ", warm calls", f.host.warm, f.floor.warm, "ms", Goal::Ratio(1.1));
  PrintRow("  gap between its card commands (warm)", f.host.gaps, f.floor.gaps, "ms",
           Goal::Shown());
  if (f.host.between.Count() > 0)
    PrintRow("  between its members' card commands (warm)", f.host.between, f.floor.between, "ms",
             Goal::Shown());
  PrintRow("  before and after its card commands (warm)", f.host.around, f.floor.around, "ms",
           Goal::Shown());
  if (f.host.commands != f.floor.commands)
    PrintNote("  NOTE", "the floor's card commands differ from the DLL's");
}

}  // namespace

void BenchWindows(const Plan& plan, const BenchFolder& folder) {
  const char* build = std::getenv("KOLVANE_BENCH_WINDOWS_BUILD");
  if (build == nullptr || *build == '\0') {
    PrintNotMeasured("windows", "no Windows build (scripts/bench windows makes one)");
    return;
  }
  WineBed bed(build);
  WindowsBench bench(plan, folder, bed);
  const json pin{{"dialog", "pin"}, {"digits", "123456"}};
  const json confirm{{"dialog", "confirm"}};
  const json dialogs = json::array({pin, confirm, pin});

  PrintFigures("GenerateTAC", bench.Measure({"gentac", 6, {}, dialogs}));
  PrintFigures("Login then Transact", bench.Measure({"login-transact", 11, {4}, dialogs}));
  auto printAlone = [&](const std::string& what, const std::string& program,
                        const std::string& operation) {
    const WindowsBench::Side side = bench.MeasureAlone(program, {operation, 0, {}, json::array()});
    PrintValue("  " + what + ", first", side.first, "ms", Goal::Shown());
    PrintValue("  " + what + ", warm", side.warm, "ms", Goal::Shown());
  };
  printAlone("refused GenerateTAC (key, context)", "kolvane_vorn_driver", "refused");
  printAlone("CryptoAPI: the session key's unwrap", "kolvane_cipher_driver", "unwrap");
  printAlone("CryptoAPI: one result's encryption", "kolvane_cipher_driver", "encrypt");
  PrintNote("  of which mandated waits",
            "GenerateTAC: 100 ms before the connect, on both sides; times by the performance "
            "counter inside each Wine process; before and after = the call minus the span of "
            "its card commands; an operation unwraps once and encrypts 0 (Login) or 3 results");
}

}  // namespace kolvane::bench
