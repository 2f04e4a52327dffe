// The card operations through kolvane-host with the scripted dialogs, against the same APDUs
// from a minimal PC/SC client; the first call in a fresh process and warm calls apart. Both
// sides wait the 100 ms GenerateTAC must wait before it connects; the table says so. Also the
// host's CPU while a card prompt waits.
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "bench_setup.h"
#include "card_bed.h"
#include "child.h"
#include "table.h"

namespace kolvane::bench {
namespace {

using json = nlohmann::json;

// Calls made in each process after its first one. The dialog script must cover them too, hence `1
// + kWarmCalls` where the scripts are written.
constexpr int kWarmCalls = 5;
constexpr char kGenTac[] = "1:PCode;2:OutAcno;3:100000;";
constexpr char kConfirm[] = "Amount:TAC3:N;Bank:OutBankID:S;";

// The dialog steps of `calls` operations, each with `perCall` steps.
std::string Script(const BenchFolder& folder, const std::string& name, const json& perCall,
                   int calls) {
  // The steps are laid end to end in one flat list: four steps for six calls give 24 entries,
  // which the host works through across its calls.
  json steps = json::array();
  for (int i = 0; i < calls; ++i)
    for (const auto& step : perCall) steps.push_back(step);
  const std::string path = folder.Path() + "/" + name + ".json";
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // host is started with it.
  std::ofstream(path) << json{{"steps", steps}}.dump();
  return path;
}

class Host {
 public:
  Host(const BenchFolder& folder, const std::string& script)
      : m_child({kHostPath}, Env(folder, script)) {
    Raw("create", "\"origin\":\"https://bank.example\",\"top_origin\":\"https://bank.example\"");
  }
  // The member's reply; throws unless the operation succeeded.
  json Call(const std::string& member, const json& args) {
    return Raw(member, "\"object\":1,\"args\":" + args.dump());
  }
  void Send(const std::string& member, const json& args) {
    m_child.SendFrame(Request(++m_id, member, "\"object\":1,\"args\":" + args.dump()));
  }
  Child& Process() { return m_child; }

 private:
  // Static because it runs while m_child is being constructed, before the object is complete. Each
  // Host rewrites the same settings file with the same content.
  static std::map<std::string, std::string> Env(const BenchFolder& folder,
                                                const std::string& script) {
    auto env = folder.HostEnv(folder.Settings("operations"));
    env["KOLVANE_TEST_UI"] = script;
    return env;
  }
  json Raw(const std::string& call, const std::string& rest) {
    json reply = json::parse(m_child.Exchange(Request(++m_id, call, rest)));
    // A reply without a value counts as success, as does a value of 0; an error member or another
    // value throws, so a failed operation ends the run and adds no sample.
    if (reply.contains("error") || reply.value("value", 0) != 0)
      throw std::runtime_error(call + " failed: " + reply.dump());
    return reply;
  }

  Child m_child;
  int m_id = 0;
};

void Check(const std::string& answer, const std::string& what) {
  if (answer != "ok")
    throw std::runtime_error("the minimal PC/SC client failed " + what + ": " + answer);
}

struct Figures {
  Samples hostFirst, hostWarm, floorFirst, floorWarm, hostPeakMb, floorPeakMb;
};

// Runs `calls` operations in a fresh host and in a fresh floor client, alternately, the first
// one `gap` after `create` (or after the floor's start): a page that calls at once, or after a
// short pause.
Figures Measure(const Plan& plan, const std::function<void(Host&)>& hostOperation,
                const std::function<void(Child&)>& floorOperation, const BenchFolder& folder,
                const std::string& script, std::chrono::milliseconds gap) {
  Figures f;
  auto timeHost = [&] {
    Host host(folder, script);
    std::this_thread::sleep_for(gap);
    for (int i = 0; i <= kWarmCalls; ++i) {
      const auto start = Clock::now();
      hostOperation(host);
      (i == 0 ? f.hostFirst : f.hostWarm).Add(MsSince(start));
      if (i == 0) f.hostPeakMb.Add(host.Process().PeakKb() / 1024.0);
    }
    host.Process().StopCleanly("kolvane-host after its operations");
  };
  auto timeFloor = [&] {
    Child client({kMinimalPcscClientPath});
    std::this_thread::sleep_for(gap);
    for (int i = 0; i <= kWarmCalls; ++i) {
      const auto start = Clock::now();
      floorOperation(client);
      (i == 0 ? f.floorFirst : f.floorWarm).Add(MsSince(start));
      if (i == 0) f.floorPeakMb.Add(client.PeakKb() / 1024.0);
    }
    client.StopCleanly("the minimal PC/SC client");
  };
  timeHost();
  timeFloor();
  f = Figures{};
  Interleave(plan.Rounds(12, 4), timeHost, timeFloor);
  return f;
}

void PromptCpu(const Plan& plan, const BenchFolder& folder, CardBed& bed) {
  // Without bCheckCard GenerateTAC waits, with its card notice up, for the card to be taken
  // out and put back; the host's input then closes, which ends the wait.
  const json reader{{"dialog", "reader"}, {"choose", bed.ReaderName()}};
  const std::string script =
      Script(folder, "prompt", json::array({reader, {{"dialog", "notice"}}}), 1);
  const int seconds = plan.quick ? 5 : 20;
  Host host(folder, script);
  host.Send("GenerateTAC",
            json::array({"0001", "0002", kGenTac, kConfirm, "822", folder.WrappedKey(), false}));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double before = host.Process().CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double used = host.Process().CpuSeconds() - before;
  if (host.Process().Readable(0))
    throw std::runtime_error("GenerateTAC ended instead of waiting for the card");
  host.Process().StopCleanly("kolvane-host, input closed in the card notice");
  Samples percent;
  percent.Add(100.0 * used / seconds);
  PrintValue("CPU while a card prompt waits " + std::to_string(seconds) + " s", percent, "% core",
             Goal::AtMost(1));
}

}  // namespace

void BenchOperations(const Plan& plan, const BenchFolder& folder) {
  CardBed& bed = CardBed::Shared();
  const json reader{{"dialog", "reader"}, {"choose", bed.ReaderName()}};
  const json pin{{"dialog", "pin"}, {"digits", "123456"}};
  const json confirm{{"dialog", "confirm"}};
  const int calls = 1 + kWarmCalls;
  const std::string& key = folder.WrappedKey();
  using std::chrono::milliseconds;

  const std::string gentacScript =
      Script(folder, "gentac", json::array({reader, pin, confirm, pin}), calls);
  auto gentac = [&](milliseconds gap) {
    return Measure(
        plan,
        [&](Host& host) {
          host.Call("GenerateTAC",
                    json::array({"0001", "0002", kGenTac, kConfirm, "822", key, true}));
        },
        [](Child& client) { Check(client.ExchangeLine("gentac"), "gentac"); }, folder, gentacScript,
        gap);
  };
  Figures g = gentac(milliseconds(0));
  PrintRow("GenerateTAC, first call right after create", g.hostFirst, g.floorFirst, "ms",
           Goal::Over(0.5));
  Figures g50 = gentac(milliseconds(50));
  PrintRow("GenerateTAC, first call 50 ms after create", g50.hostFirst, g50.floorFirst, "ms",
           Goal::Over(0.5));
  PrintRow("GenerateTAC, warm calls", g.hostWarm, g.floorWarm, "ms", Goal::Over(0.3));
  PrintRow("peak memory (VmHWM) after the first GenerateTAC", g.hostPeakMb, g.floorPeakMb, "MB",
           Goal::Shown());

  const std::string loginScript =
      Script(folder, "login", json::array({reader, pin, confirm, pin}), calls);
  Figures l = Measure(
      plan,
      [&](Host& host) {
        host.Call("Login", json::array({key, false}));
        host.Call("Transact", json::array({"0001", "0002", kGenTac, kConfirm, "822", key, false}));
      },
      [](Child& client) {
        Check(client.ExchangeLine("login"), "login");
        Check(client.ExchangeLine("transact"), "transact");
      },
      folder, loginScript, milliseconds(0));
  PrintRow("Login then Transact, first right after create", l.hostFirst, l.floorFirst, "ms",
           Goal::Over(0.5));
  PrintRow("Login then Transact, warm pairs", l.hostWarm, l.floorWarm, "ms", Goal::Over(0.3));
  PrintNote("  of which mandated waits",
            "GenerateTAC: 100 ms before the connect, on both sides; Login/Transact "
            "(bCheckCard false): none; no watcher runs");

  PromptCpu(plan, folder, bed);
}

}  // namespace kolvane::bench
