#include "operation_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "bank/bank_side.h"
#include "base/hex.h"
#include "security/session_crypto.h"

#ifndef KOLVANE_ONE_READER_PCSC
#error "KOLVANE_ONE_READER_PCSC must name the one-reader PC/SC library"
#endif

namespace kolvane::test {

using json = nlohmann::json;

void OperationTest::SetUp() {
  PcscTestBed::SetUp();
  PutCard(0);
  char tmpl[] = "/tmp/kolvane-op-XXXXXX";
  folder = mkdtemp(tmpl);
  platform::MasterKeyBytes master;
  ASSERT_TRUE(base::HexToBytes(kMasterKey, master.data(), 16));
  security::SessionKeyBytes key;
  std::random_device rd;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(rd());
  sessionKey.assign(key.data(), key.data() + key.size());
  ASSERT_EQ(bank::WrapSessionKey(master, key, wrappedKey), 0u);
}

// A test may have closed and reset the host itself, hence the null check. The host has to end
// before its folder is removed and before the base class takes down the readers it uses.
void OperationTest::TearDown() {
  if (host) {
    EXPECT_EQ(host->CloseAndWait(), 0);
  }
  host.reset();
  std::filesystem::remove_all(folder);
  PcscTestBed::TearDown();
}

void OperationTest::StartHost(const json& steps, bool oneReader) {
  std::ofstream(folder + "/script.json") << json{{"steps", steps}}.dump();
  std::string settings = folder + "/kolvane.conf";
  {
    std::ofstream out(settings);
    out << "master_key = " << kMasterKey << "\nallowed_origins = https://bank.example\n";
    if (oneReader) out << "pcsc_library = " << KOLVANE_ONE_READER_PCSC << "\n";
  }
  std::filesystem::permissions(
      settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  host = std::make_unique<HostProcess>(
      std::map<std::string, std::string>{{"KOLVANE_CONFIG", settings},
                                         {"KOLVANE_TEST_UI", folder + "/script.json"},
                                         {"KOLVANE_TEST_UI_LOG", folder + "/dialogs.log"},
                                         {"LC_ALL", "C"}});
  json r = host->Call({{"id", 1},
                       {"call", "create"},
                       {"origin", "https://bank.example"},
                       {"top_origin", "https://bank.example"}});
  ASSERT_TRUE(r.contains("object")) << r.dump();
  object = r["object"];
  Card(0).ClearLog();
}

void OperationTest::Send(const std::string& member, const json& args) {
  host->Send({{"id", 2}, {"object", object}, {"call", member}, {"args", args}});
}

json OperationTest::Receive() { return host->Receive(120000); }

int64_t OperationTest::CreateObject() {
  json r = host->Call({{"id", 3},
                       {"call", "create"},
                       {"origin", "https://bank.example"},
                       {"top_origin", "https://bank.example"}});
  EXPECT_TRUE(r.contains("object")) << r.dump();
  return r.value("object", int64_t{0});
}

json OperationTest::CallOn(int64_t target, const std::string& member, const json& args) {
  return host->Call({{"id", 4}, {"object", target}, {"call", member}, {"args", args}}, 120000);
}

void OperationTest::Release(int64_t target) {
  json r = host->Call({{"id", 5}, {"object", target}, {"call", "release"}});
  EXPECT_FALSE(r.contains("error")) << r.dump();
}

// The first poll gives the host time to show its prompt and catches an answer that needs no card
// movement. If the removal came too early to be noticed, no reply arrives within 8 seconds and the
// card is moved again, up to 20 times.
json OperationTest::ReinsertUntilAnswered() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    json early = host->Poll(500);
    if (!early.is_null()) return early;
    RemoveCard(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    InsertCard(0);
    json reply = host->Poll(8000);
    if (!reply.is_null()) return reply;
  }
  ADD_FAILURE() << "the operation never saw the card come back";
  return nullptr;
}

json OperationTest::Call(const std::string& member, const json& args) {
  Send(member, args);
  return Receive();
}

// The destination bank 822 is also the test card's bank, so a successful call picks the first
// code, "0001".
json OperationTest::GenerateTac(bool checkCard, const std::string& genTac,
                                const std::string& confirm) {
  return Call("GenerateTAC", {"0001", "0002", genTac, confirm, "822", wrappedKey, checkCard});
}

json OperationTest::Transact(const std::string& key, bool checkCard) {
  return Call("Transact", {"0001", "0002", kGenTac, kConfirm, "822", key, checkCard});
}

// The log holds one JSON object per line and is read anew on each call. If no dialog has created
// it, the result is empty.
std::vector<json> OperationTest::DialogLog() const {
  std::vector<json> out;
  std::ifstream in(folder + "/dialogs.log");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(json::parse(line));
  return out;
}

std::vector<std::string> OperationTest::CardCommands() const {
  std::vector<std::string> out;
  // Card() is not const, hence the cast; the log is only read.
  for (const auto& e : const_cast<OperationTest*>(this)->Card(0).Log()) {
    std::string t = tools::HexText(e.command);
    std::erase(t, ' ');
    out.push_back(t);
  }
  return out;
}

std::vector<uint8_t> OperationTest::Decrypt(const std::string& hex, bool cbc) const {
  std::vector<uint8_t> cipher(hex.size() / 2);
  EXPECT_TRUE(base::HexToBytes(hex, cipher.data(), cipher.size()));
  platform::MasterKeyBytes master;
  base::HexToBytes(kMasterKey, master.data(), 16);
  security::SessionKeyBytes key;
  std::copy(sessionKey.begin(), sessionKey.end(), key.data());
  std::vector<uint8_t> plain;
  EXPECT_EQ(bank::DecryptResult(key, cbc ? security::CRYPT_MODE_CBC : security::CRYPT_MODE_ECB,
                                master, cipher.data(), static_cast<uint32_t>(cipher.size()), plain),
            0u);
  return plain;
}

}  // namespace kolvane::test
