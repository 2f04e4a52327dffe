// What a peer can make kolvane-host hold: the requests waiting, the objects, the replies it does
// not read; and how the host leaves when its output goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "bank/bank_side.h"
#include "base/hex.h"
#include "host_process.h"

#ifndef KOLVANE_FAKE_PCSC
#error "KOLVANE_FAKE_PCSC must name the fake PC/SC library"
#endif

namespace kolvane::test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kOrigin = "https://bank.example";
constexpr const char* kMasterKey = "00112233445566778899AABBCCDDEEFF";

// A create request of about `size` bytes (padded with a member the host ignores).
json Create(int64_t id, size_t size = 0) {
  json request{{"id", id}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}};
  if (size > 100) request["pad"] = std::string(size - 100, 'p');
  return request;
}

struct Flood {
  const char* name;
  int frames;  // the last of them is one too many
  size_t frameSize;
};

void PrintTo(const Flood& flood, std::ostream* os) { *os << flood.name; }

// A host whose serving thread waits in a Login's re-insert prompt (over the fake PC/SC library,
// whose card never leaves) until its input ends, while its reading thread goes on.
class HostHeldInADialog : public ::testing::TestWithParam<Flood> {
 protected:
  void SetUp() override {
    settings = std::make_unique<SettingsFile>(std::string("master_key = ") + kMasterKey +
                                              "\nallowed_origins = " + kOrigin +
                                              "\npcsc_library = " KOLVANE_FAKE_PCSC "\n");
    const std::string script = settings->folder() + "/script.json";
    log = settings->folder() + "/dialogs.log";
    std::ofstream(script) << json{{"steps",
                                   {{{"dialog", "reader"}, {"choose", "Fake Reader 00"}},
                                    {{"dialog", "reinsert"}, {"cancel_after_ms", 5000}}}}}
                                 .dump();
    host = std::make_unique<HostProcess>(
        std::map<std::string, std::string>{{"KOLVANE_CONFIG", settings->path()},
                                           {"KOLVANE_TEST_UI", script},
                                           {"KOLVANE_TEST_UI_LOG", log}});
    json created = host->Call(Create(1));
    ASSERT_TRUE(created.contains("object")) << created.dump();
    platform::MasterKeyBytes master;
    ASSERT_TRUE(base::HexToBytes(kMasterKey, master.data(), 16));
    security::SessionKeyBytes key;
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(0x31 + i);
    std::string wrapped;
    ASSERT_EQ(bank::WrapSessionKey(master, key, wrapped), 0u);
    host->Send(
        {{"id", 2}, {"object", created["object"]}, {"call", "Login"}, {"args", {wrapped, true}}});
    // The reader dialog is logged when it closes: the Login is then being served, not waiting.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      std::ifstream in(log);
      std::string line;
      if (std::getline(in, line) && line.find("\"reader\"") != std::string::npos) return;
    }
    FAIL() << "the Login never reached its re-insert prompt";
  }

  std::unique_ptr<SettingsFile> settings;
  std::string log;
  std::unique_ptr<HostProcess> host;
};

TEST_P(HostHeldInADialog, ARequestBeyondTheBoundsIsAnsweredBusyAtOnce) {
  const Flood& c = GetParam();
  const int64_t last = 100 + c.frames - 1;
  for (int64_t id = 100; id <= last; ++id) host->Send(Create(id, c.frameSize));
  json busy = host->Receive(30000);
  EXPECT_EQ(busy["id"], last) << busy.dump();
  EXPECT_EQ(busy["error"]["code"], "busy") << busy.dump();
  EXPECT_TRUE(host->Poll(300).is_null()) << "the dialog still holds the requests waiting";
  // Once the prompt is cancelled, every request that waited is served, in order. (Served before
  // end of input: past that the host gives itself only a short deadline.)
  EXPECT_EQ(host->Receive(30000)["id"], 2);
  for (int64_t id = 100; id < last; ++id) {
    json r = host->Receive();
    EXPECT_EQ(r["id"], id) << r.dump();
    EXPECT_TRUE(r.contains("object")) << r.dump();
  }
  EXPECT_TRUE(host->Poll(100).is_null());
  EXPECT_EQ(host->CloseAndWait(), 0);
}

const Flood kFloods[] = {
    {.name = "SeventeenRequests", .frames = 17, .frameSize = 0},
    {.name = "NineMegabytes", .frames = 9, .frameSize = 1000 * 1000},
};

INSTANTIATE_TEST_SUITE_P(Bounds, HostHeldInADialog, ::testing::ValuesIn(kFloods),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer that sends but never reads: the host blocks on its output and stops taking input once
// the queue is full, instead of growing; when the peer closes the output, the host leaves.
TEST(HostOutput, APeerThatNeverReadsHoldsTheHostToBoundedInput) {
  SettingsFile settings(std::string("allowed_origins = ") + kOrigin + "\n");
  HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
  std::atomic<size_t> taken = 0;
  std::atomic<bool> allTaken = false;
  std::thread sender([&] {
    // The first reply repeats its 1 MB call name: far more than the output pipe holds.
    std::string bytes = HostProcess::Frame({{"id", 0}, {"call", std::string(1000 * 1000, 'x')}});
    for (int64_t id = 1; id <= 40; ++id) bytes += HostProcess::Frame(Create(id, 1000 * 1000));
    constexpr size_t kChunk = 64 * 1024;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
      if (!host.TrySendRaw(bytes.substr(at, kChunk))) return;
      taken = at + kChunk;
    }
    allTaken = true;
  });
  // The first reply has begun: the serving thread is in its write. Then until the host stops
  // taking input (or takes it all).
  EXPECT_TRUE(host.OutputPending(60000));
  size_t seen = 0;
  auto lastProgress = std::chrono::steady_clock::now();
  for (auto deadline = lastProgress + 60s;
       !allTaken && std::chrono::steady_clock::now() - lastProgress < 2s &&
       std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(50ms)) {
    if (taken != seen) {
      seen = taken;
      lastProgress = std::chrono::steady_clock::now();
    }
  }
  EXPECT_FALSE(allTaken) << "the host took all 41 MB without writing a reply";
  // 1 MB served, 8 MiB waiting, one frame refused, and what the pipes hold.
  EXPECT_LT(taken.load(), size_t{12} * 1024 * 1024);
  // The host sees its write fail and leaves; that ends the sender's write too.
  host.CloseOutput();
  const int status = host.Wait(20000);
  if (status == -1) host.Kill();
  sender.join();
  EXPECT_EQ(status, 1);
}

TEST(HostOutput, AClosedOutputEndsTheHostWithStatusOne) {
  SettingsFile settings(std::string("allowed_origins = ") + kOrigin + "\n");
  HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
  ASSERT_TRUE(host.Call(Create(1)).contains("object"));
  host.CloseOutput();
  host.Send(Create(2));
  // Not killed by SIGPIPE (128 + 13): the host saw the failed write, released and left.
  EXPECT_EQ(host.CloseAndWait(10000), 1);
}

TEST(HostObjects, ACreateBeyond256LiveObjectsIsRefusedAndReleasingMakesRoom) {
  SettingsFile settings(std::string("allowed_origins = ") + kOrigin + "\n");
  HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
  std::set<int64_t> objects;
  for (int64_t id = 1; id <= 256; ++id) {
    json r = host.Call(Create(id));
    ASSERT_TRUE(r.contains("object")) << r.dump();
    objects.insert(r["object"].get<int64_t>());
  }
  EXPECT_EQ(objects.size(), 256u);
  json refused = host.Call(Create(257));
  EXPECT_EQ(refused["id"], 257);
  EXPECT_EQ(refused["error"]["code"], "too-many-objects") << refused.dump();
  // The host goes on serving the objects it has, and a released one makes room.
  const int64_t first = *objects.begin();
  EXPECT_EQ(host.Call({{"id", 258}, {"object", first}, {"call", "ErrCode"}})["value"], 0);
  EXPECT_EQ(host.Call({{"id", 259}, {"object", first}, {"call", "release"}}), (json{{"id", 259}}));
  EXPECT_TRUE(host.Call(Create(260)).contains("object"));
  EXPECT_EQ(host.Call(Create(261))["error"]["code"], "too-many-objects");
  EXPECT_EQ(host.CloseAndWait(), 0);
}

}  // namespace
}  // namespace kolvane::test
