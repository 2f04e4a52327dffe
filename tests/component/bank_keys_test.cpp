// Two banks' files side by side, through the real host, the private pcscd and the virtual card:
// each bank's page gets its results under the session key it wrapped with its own master key,
// and a page no bank lists is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "bank/bank_side.h"
#include "base/hex.h"
#include "base/result_code.h"
#include "host_process.h"
#include "security/session_crypto.h"
#include "support/pcsc_test_bed.h"

#ifndef KOLVANE_ONE_READER_PCSC
#error "KOLVANE_ONE_READER_PCSC must name the one-reader PC/SC library"
#endif
#ifndef KOLVANE_WITH_OWN_ETC
#error "KOLVANE_WITH_OWN_ETC must name the script that gives the host an /etc/kolvane of its own"
#endif

namespace kolvane::test {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

struct TestBank {
  std::string origin;
  std::string keyHex;
  platform::MasterKeyBytes key;
  security::SessionKeyBytes sessionKey;
  std::string wrapped;
};

TestBank MakeBank(const std::string& origin, const std::string& keyHex) {
  TestBank made{.origin = origin, .keyHex = keyHex, .key = {}, .sessionKey = {}, .wrapped = {}};
  base::HexToBytes(keyHex, made.key.data(), made.key.size());
  std::random_device rd;
  for (size_t i = 0; i < made.sessionKey.size(); ++i)
    made.sessionKey[i] = static_cast<uint8_t>(rd());
  EXPECT_EQ(bank::WrapSessionKey(made.key, made.sessionKey, made.wrapped), 0u);
  return made;
}

void WriteSecret(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

std::vector<uint8_t> Decrypt(const TestBank& of, const std::string& hex, bool cbc) {
  std::vector<uint8_t> cipher(hex.size() / 2), plain;
  EXPECT_TRUE(base::HexToBytes(hex, cipher.data(), cipher.size()));
  EXPECT_EQ(
      bank::DecryptResult(of.sessionKey, cbc ? security::CRYPT_MODE_CBC : security::CRYPT_MODE_ECB,
                          of.key, cipher.data(), static_cast<uint32_t>(cipher.size()), plain),
      0u);
  return plain;
}

class BankKeys : public PcscTestBed {
 protected:
  void SetUp() override {
    PcscTestBed::SetUp();
    PutCard(0);
    char tmpl[] = "/tmp/kolvane-banks-XXXXXX";
    folder = mkdtemp(tmpl);
  }
  void TearDown() override {
    fs::remove_all(folder);
    PcscTestBed::TearDown();
  }
  fs::path folder;
};

TEST_F(BankKeys, EachBanksPageGetsResultsUnderItsOwnKeyAndAnUnlistedPageIsRefused) {
  const TestBank alpha = MakeBank("https://alpha.example", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
  const TestBank beta = MakeBank("https://beta.example", "B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF");
  // The system's folder holds the main file (the one reader) and alpha's file; the user's
  // folder holds beta's.
  const fs::path etc = folder / "etc", user = folder / "user";
  WriteSecret(etc / "kolvane.conf",
              std::string("pcsc_library = ") + KOLVANE_ONE_READER_PCSC + "\n");
  WriteSecret(etc / "banks.d/alpha.conf",
              "master_key = " + alpha.keyHex + "\nallowed_origins = " + alpha.origin + "\n");
  WriteSecret(user / "kolvane/banks.d/beta.conf",
              "master_key = " + beta.keyHex + "\nallowed_origins = " + beta.origin + "\n");
  const json pin = {{"dialog", "pin"}, {"digits", "123456"}};
  // Each bank's GenerateTAC: the PIN, the confirmation, the PIN again.
  const json steps =
      json::array({pin, {{"dialog", "confirm"}}, pin, pin, {{"dialog", "confirm"}}, pin});
  std::ofstream(folder / "script.json") << json{{"steps", steps}}.dump();

  HostProcess::Launch launch;
  launch.program = KOLVANE_WITH_OWN_ETC;
  launch.args = {etc.string(), HostProcess::HostPath(), "chrome-extension://test/"};
  launch.env = {{"KOLVANE_CONFIG", ""},
                {"XDG_CONFIG_HOME", user.string()},
                {"KOLVANE_TEST_UI", (folder / "script.json").string()},
                {"LC_ALL", "C"}};
  HostProcess host(launch);
  int id = 0;
  auto create = [&](const std::string& origin, const std::string& top = "") {
    return host.Call({{"id", ++id},
                      {"call", "create"},
                      {"origin", origin},
                      {"top_origin", top.empty() ? origin : top}});
  };
  auto generateTac = [&](const json& object, const std::string& wrapped) {
    return host.Call({{"id", ++id},
                      {"object", object},
                      {"call", "GenerateTAC"},
                      {"args",
                       {"0001", "0002", "1:PCode;2:OutAcno;3:100000;",
                        "Amount:TAC3:N;Bank:OutBankID:S;", "822", wrapped, true}}},
                     120000);
  };

  // A page no bank lists, and a bank's frame in another bank's page, are refused.
  for (const auto& [origin, top] : {std::pair{"https://gamma.example", "https://gamma.example"},
                                    std::pair{"https://alpha.example", "https://beta.example"}}) {
    json refused = create(origin, top);
    EXPECT_EQ(refused["error"]["code"], "origin-not-allowed") << refused.dump();
  }

  for (const TestBank* bank : {&alpha, &beta}) {
    SCOPED_TRACE(bank->origin);
    json created = create(bank->origin);
    ASSERT_TRUE(created.contains("object")) << created.dump() << host.ErrorOutput();
    json r = generateTac(created["object"], bank->wrapped);
    ASSERT_EQ(r["value"], 0) << r.dump() << host.ErrorOutput();
    const json& p = r["properties"];
    // TrancNo and TAC are chained from the first half of the bank's own master key: under the
    // other bank's they would not open to the card's items.
    const std::vector<uint8_t> tac = Decrypt(*bank, p["TAC"], true);
    EXPECT_EQ(tac, Decrypt(*bank, p["TACMAC"], false));
    EXPECT_EQ(tac.size(), 8u);
    EXPECT_FALSE(Decrypt(*bank, p["TrancNo"], true).empty());
  }
  // A session key wrapped under alpha's key is no key for beta's page.
  json betaObject = create(beta.origin)["object"];
  json crossed = generateTac(betaObject, alpha.wrapped);
  EXPECT_NE(crossed["value"], 0) << crossed.dump();
  EXPECT_EQ(crossed["properties"]["TAC"], "") << crossed.dump();
  EXPECT_EQ(host.CloseAndWait(), 0);
}

// A faulty line in one bank's file leaves the settings unusable for every bank: the pages that
// some readable line lists learn that, and no other page does.
// (The host runs in a mount namespace of its own, which needs root, as the fixture does.)
TEST_F(BankKeys, AFaultyLineInOneBanksFileTellsOnlyTheListedPages) {
  WriteSecret(folder / "etc/banks.d/alpha.conf",
              "allowed_origins = https://alpha.example\nmaster_key = 0011\n");
  WriteSecret(folder / "etc/banks.d/beta.conf",
              "master_key = B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF\nallowed_origins = "
              "https://beta.example\n");
  HostProcess::Launch launch;
  launch.program = KOLVANE_WITH_OWN_ETC;
  launch.args = {(folder / "etc").string(), HostProcess::HostPath(), "chrome-extension://test/"};
  launch.env = {{"KOLVANE_CONFIG", ""}, {"XDG_CONFIG_HOME", (folder / "user").string()}};
  HostProcess host(launch);
  int id = 0;
  for (const auto& [origin, code] : {std::pair{"https://alpha.example", "settings-invalid"},
                                     std::pair{"https://beta.example", "settings-invalid"},
                                     std::pair{"https://gamma.example", "origin-not-allowed"}}) {
    json r =
        host.Call({{"id", ++id}, {"call", "create"}, {"origin", origin}, {"top_origin", origin}});
    EXPECT_EQ(r["error"]["code"], code) << origin << ": " << r.dump();
  }
  EXPECT_EQ(host.CloseAndWait(), 0);
  EXPECT_NE(host.ErrorOutput().find("/etc/kolvane/banks.d/alpha.conf:2: master_key must be 32"),
            std::string::npos)
      << host.ErrorOutput();
}

}  // namespace
}  // namespace kolvane::test
