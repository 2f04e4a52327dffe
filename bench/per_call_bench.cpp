// The per-call cost of the text parsers, the conversions and the encryption (Google
// Benchmark), printed as rows of the table: min and median over the repetitions.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "bank/bank_side.h"
#include "base/hex.h"
#include "bench_setup.h"
#include "card/account_record.h"
#include "card/bounded_call.h"
#include "card/card_commands.h"
#include "platform/code_page.h"
#include "platform/utf.h"
#include "security/session_crypto.h"
#include "security/session_key.h"
#include "security/session_key_store.h"
#include "table.h"
#include "transaction/amount.h"
#include "transaction/confirmation.h"
#include "transaction/gentac.h"
#include "transaction/placeholder.h"

namespace kolvane::bench {
namespace {

// Built on the first call and kept until the process ends, so the reference stays valid and later
// calls pay only for reaching it. MakeCodePage950 measures the construction itself.
const platform::CodePage& Cp950() {
  static const auto cp = platform::MakeCodePage(950);
  return *cp;
}

// Shared by BuildTacInput, LoadTacFields and ConfirmationPage, so a change here shifts the figures
// of all three. The last field has spaces around its value.
constexpr std::string_view kGenTac = "1:0001;2:8220001234567890;3:100000;4: 822 ;";
constexpr std::string_view kConfirm = "Amount:TAC3:N;Account:TAC2:S;Bank:OutBankID:S;";
const std::u16string kChinese = u"請輸入晶片金融卡密碼:新細明體請插入晶片金融卡";
// 32 digits, enough for a key of up to 16 bytes; HexToBytes returns false if the key type needs
// more.
constexpr char kMasterHex[] = "00112233445566778899AABBCCDDEEFF";

platform::MasterKeyBytes Master() {
  platform::MasterKeyBytes key;
  base::HexToBytes(kMasterHex, key.data(), key.size());
  return key;
}

void BuildTacInput(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t buffer[transaction::kTacInputCapacity];
    uint32_t length = sizeof buffer;
    benchmark::DoNotOptimize(transaction::BuildTacInput(kGenTac, buffer, length, true, Cp950()));
  }
}
void LoadTacFields(benchmark::State& state) {
  for (auto _ : state) {
    transaction::TacFieldMap map;
    benchmark::DoNotOptimize(transaction::LoadTacFields(map, kGenTac, Cp950()));
  }
}
void ReplacePlaceholder(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = "1:PCode;2:OutAcno;3:100000;";
    benchmark::DoNotOptimize(
        transaction::ReplacePlaceholder(text, "OutAcno", "8220001234567890", Cp950()));
  }
}
void ConfirmationPage(benchmark::State& state) {
  transaction::ConfirmationContent content;
  transaction::LoadTacFields(content.m_mapTacFields, kGenTac, Cp950());
  for (auto _ : state) {
    transaction::SetConfirmationText(content, kConfirm, "822", Cp950());
    benchmark::DoNotOptimize(transaction::RenderConfirmationPage(content));
  }
}
void FormatAmount(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    benchmark::DoNotOptimize(transaction::FormatAmount("123456789.555", out));
  }
}
void HexToBytes(benchmark::State& state) {
  const std::string hex(48, 'A');
  for (auto _ : state) {
    uint8_t bytes[24];
    benchmark::DoNotOptimize(base::HexToBytes(hex, bytes, sizeof bytes));
  }
}
void MakeCodePage950(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::MakeCodePage(950));
}
void Cp950FromUtf16(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Cp950().FromUtf16(kChinese));
}
void Cp950ToUtf16(benchmark::State& state) {
  const std::string narrow = Cp950().FromUtf16(kChinese);
  for (auto _ : state) benchmark::DoNotOptimize(Cp950().ToUtf16(narrow));
}
void Utf8ToUtf16(benchmark::State& state) {
  const std::string utf8 = platform::Utf16ToUtf8(kChinese);
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf8ToUtf16(utf8));
}
void ParseAccountRecord(benchmark::State& state) {
  std::vector<uint8_t> record(card::kAccountRecordSize, 0);
  const uint8_t head[] = {1, 3, '8', '2', '2', 2, 4, 0x12, 0x34, 0x56, 0x78, 3, 16};
  std::copy(std::begin(head), std::end(head), record.begin());
  std::string account = "8220001234567890";
  std::copy(account.begin(), account.end(), record.begin() + sizeof head);
  for (auto _ : state) {
    card::AccountList accounts;
    std::string issuer, comment;
    card::ParseAccountRecord(record, Cp950(), accounts, issuer, comment);
    benchmark::DoNotOptimize(accounts);
  }
}
void CheckSessionKey(benchmark::State& state) {
  const std::optional<platform::MasterKeyBytes> master = Master();
  security::SessionKeyBytes session;
  for (size_t i = 0; i < session.size(); ++i) session[i] = 0x5A;
  std::string wrapped;
  bank::WrapSessionKey(*master, session, wrapped);
  security::SessionKeyStore store;
  const std::u16string text(wrapped.begin(), wrapped.end());
  for (auto _ : state)
    benchmark::DoNotOptimize(security::CheckSessionKey(text, Cp950(), master, store));
}
void EncryptTac(benchmark::State& state) {
  const std::optional<platform::MasterKeyBytes> master = Master();
  security::SessionKeyBytes session;
  for (size_t i = 0; i < session.size(); ++i) session[i] = 0x5A;
  std::string wrapped;
  bank::WrapSessionKey(*master, session, wrapped);
  security::SessionKeyStore store;
  security::CheckSessionKey(std::u16string(wrapped.begin(), wrapped.end()), Cp950(), master, store);
  const uint8_t tac[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) {
    std::string out;
    benchmark::DoNotOptimize(security::EncryptToHex(true, security::CRYPT_MODE_CBC, tac, sizeof tac,
                                                    out, master, store));
  }
}

// What the 15 s bound on a card command adds to it: the hand-over to the command worker and
// back, for a call that does nothing; the worker awake (calls back to back) and asleep (the
// caller comes back after a pause, as after a dialog).
void BoundedCall(benchmark::State& state) {
  const card::CommandWorkerHold worker = card::HoldCommandWorker();
  for (auto _ : state) benchmark::DoNotOptimize(card::RunBounded([] {}, std::chrono::seconds(15)));
}
void BoundedCallAfterAPause(benchmark::State& state) {
  const card::CommandWorkerHold worker = card::HoldCommandWorker();
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state.ResumeTiming();
    benchmark::DoNotOptimize(card::RunBounded([] {}, std::chrono::seconds(15)));
  }
}

// Collects the repetitions of each benchmark and prints one row per benchmark at the end.
class RowReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
      if (!m_samples.count(run.run_name.function_name))
        m_order.push_back(run.run_name.function_name);
      m_samples[run.run_name.function_name].Add(ns / 1000.0);
    }
  }
  void Finalize() override {
    for (const auto& name : m_order)
      PrintValue("per call: " + name, m_samples[name], "us", Goal::Shown());
  }

 private:
  // Names in the order first reported; the map alone would print the rows alphabetically.
  std::vector<std::string> m_order;
  std::map<std::string, Samples> m_samples;
};

}  // namespace

void BenchPerCall(const Plan& plan) {
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"BuildTacInput", BuildTacInput},
           {"LoadTacFields", LoadTacFields},
           {"ReplacePlaceholder", ReplacePlaceholder},
           {"confirmation text + page", ConfirmationPage},
           {"FormatAmount", FormatAmount},
           {"HexToBytes (24 bytes)", HexToBytes},
           {"ParseAccountRecord", ParseAccountRecord},
           {"MakeCodePage(950)", MakeCodePage950},
           {"CP950 FromUtf16 (24 chars)", Cp950FromUtf16},
           {"CP950 ToUtf16 (24 chars)", Cp950ToUtf16},
           {"Utf8ToUtf16 (24 chars)", Utf8ToUtf16},
           {"CheckSessionKey (unwrap)", CheckSessionKey},
           {"EncryptToHex (8-byte TAC, CBC)", EncryptTac},
           {"RunBounded, an empty call, back to back", BoundedCall},
           {"RunBounded, an empty call 1 ms after the last", BoundedCallAfterAPause}}) {
    benchmark::RegisterBenchmark(name, fn)
        ->Repetitions(plan.quick ? 3 : 7)
        ->MinTime(plan.quick ? 0.02 : 0.1)
        ->ReportAggregatesOnly(false);
  }
  int argc = 1;
  char arg0[] = "kolvane_bench";
  char* argv[] = {arg0, nullptr};
  benchmark::Initialize(&argc, argv);
  RowReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace kolvane::bench
