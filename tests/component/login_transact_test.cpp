// Login opens a session on the card; Transact runs one transaction on it and closes it.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/result_code.h"
#include "kolvane-card/account_record.h"
#include "operation_fixture.h"
#include "support/loader_text.h"

namespace kolvane::test {
namespace {

using json = nlohmann::json;

const json kPin = {{"dialog", "pin"}, {"digits", "123456"}};
const json kConfirmOk = {{"dialog", "confirm"}};

TEST_F(OperationTest, LoginThenTransactNeedsOnePinEntryInTransact) {
  StartHost({kPin, kConfirmOk, kPin});
  json login = Call("Login", {wrappedKey, false});
  ASSERT_EQ(login["value"], 0) << login.dump();
  EXPECT_EQ(login["properties"]["Issuer"], "00000");
  EXPECT_EQ(login["properties"]["Comment"], "");
  json t = Transact(wrappedKey);
  ASSERT_EQ(t["value"], 0) << t.dump();
  EXPECT_EQ(t["properties"]["PCode"], "0001");
  EXPECT_FALSE(t["properties"]["TAC"].get<std::string>().empty());
  auto dialogs = DialogLog();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0]["prompt"], "請輸入晶片金融卡密碼:");
  EXPECT_EQ(dialogs[2]["dialog"], "pin");
  EXPECT_EQ(dialogs[2]["prompt"], "請再次輸入晶片金融卡密碼:");
  // The session is over: a second Transact fails at its first card command with the code of
  // the closed handle.
  json again = Transact(wrappedKey);
  EXPECT_EQ(again["value"], Code(0x80100003)) << again.dump();  // SCARD_E_INVALID_HANDLE
}

TEST_F(OperationTest, AnotherLetterCaseOfTheKeyIsAnotherSession) {
  StartHost(json::array({kPin}));
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  std::string lower = wrappedKey;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  ASSERT_NE(lower, wrappedKey);
  EXPECT_EQ(Transact(lower)["value"], Code(RC_NOT_LOGIN_SESSION));
  // ... and that closed the session.
  EXPECT_EQ(Transact(wrappedKey)["value"], Code(0x80100003));
}

TEST_F(OperationTest, AnotherCardIsNotTheLoginsCard) {
  StartHost(json::array({kPin}));
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  Card(0).SetRecord(tools::BuildAccountRecord("700", {0x01}, {"7000001111111111"}));
  EXPECT_EQ(Transact(wrappedKey)["value"], Code(RC_NOT_LOGIN_CARD));
}

TEST_F(OperationTest, AShortProcessingCodeLeavesTheSessionUsable) {
  StartHost({kPin, kConfirmOk, kPin});
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  json shortCode = Call("Transact", {"01", "0002", kGenTac, kConfirm, "822", wrappedKey, false});
  EXPECT_EQ(shortCode["value"], Code(RC_PCODE_LENGTH));
  EXPECT_TRUE(CardCommands().size() == 4u) << "nothing sent after Login's four commands";
  EXPECT_EQ(Transact(wrappedKey)["value"], 0);
}

TEST_F(OperationTest, LoginWithCheckCardWaitsForReinsertion) {
  StartHost({{{"dialog", "reinsert"}}, kPin});
  Send("Login", {wrappedKey, true});
  json r = ReinsertUntilAnswered();
  EXPECT_EQ(r["value"], 0) << r.dump();
  auto dialogs = DialogLog();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0]["dialog"], "reinsert");
  EXPECT_EQ(dialogs[0]["prompt"], "為加強網路交易安全，請重新插入晶片金融卡");
  EXPECT_EQ(dialogs[0]["result"], "ok");
}

TEST_F(OperationTest, CancellingTheReinsertPromptGivesReaderCancelled) {
  StartHost({{{"dialog", "reinsert"}, {"cancel_after_ms", 300}}});
  // A first call of an operation (here one refused at once) starts the host's input reader.
  ASSERT_EQ(Call("Transact", {"01", "0002", kGenTac, kConfirm, "822", wrappedKey, false})["value"],
            Code(RC_PCODE_LENGTH));
  const int threadsBefore = host->ThreadCount();
  EXPECT_EQ(Call("Login", {wrappedKey, true})["value"], Code(RC_READER_CANCELLED));
  EXPECT_TRUE(CardCommands().empty());
  // The card watcher has ended with the prompt: the host runs the threads it ran before.
  EXPECT_EQ(host->ThreadCount(), threadsBefore);
}

TEST_F(OperationTest, NoCardAsksToInsertOne) {
  RemoveCard(0);
  StartHost({{{"dialog", "reinsert"}, {"cancel_after_ms", 300}}});
  EXPECT_EQ(Call("Login", {wrappedKey, false})["value"], Code(RC_READER_CANCELLED));
  auto dialogs = DialogLog();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0]["prompt"], "請插入晶片金融卡");
}

TEST_F(OperationTest, EnterInTheReinsertPromptGoesOnWithoutACard) {
  StartHost({{{"dialog", "reinsert"}, {"enter", true}}});
  EXPECT_EQ(Call("Login", {wrappedKey, true})["value"], Code(RC_SELECT_MF_FAILED));
}

TEST_F(OperationTest, EndOfInputDuringADialogEndsTheOperationAndTheHost) {
  StartHost({{{"dialog", "reinsert"}}});
  Send("Login", {wrappedKey, true});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(host->CloseAndWait(), 0);
  host.reset();
  // What the host held on the card is gone with it.
  CardConnection probe(ReaderName(0));
  EXPECT_EQ(probe.Result(), SCARD_S_SUCCESS);
}

}  // namespace
}  // namespace kolvane::test

namespace kolvane::test {
namespace {

TEST_F(OperationTest, LoginChecksTheKeyAndTheLibraryBeforeAnyCardAccess) {
  StartHost(json::array());
  json odd = Call("Login", {wrappedKey.substr(1), false});
  EXPECT_EQ(odd["value"], Code(RC_SESSION_KEY_FORMAT));
  json absent = Call("Login", {nullptr, false});
  EXPECT_EQ(absent["value"], Code(RC_SESSION_KEY_FORMAT));
  EXPECT_TRUE(CardCommands().empty());
  EXPECT_TRUE(DialogLog().empty());
}

// A settings file in `folder` for a host that binds `library`.
std::string SettingsBinding(const std::string& folder, const std::string& library) {
  std::string settings = folder + "/lib.conf";
  {
    std::ofstream out(settings);
    out << "master_key = " << OperationTest::kMasterKey
        << "\nallowed_origins = https://bank.example\n";
    if (!library.empty()) out << "pcsc_library = " << library << "\n";
  }
  std::filesystem::permissions(
      settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return settings;
}

// The page gets the Win32 code alone; the host's standard error says why, in the loader's own
// words when the loader refused the file.
TEST_F(OperationTest, ALibraryThatCannotBeLoadedGivesTheWin32Code) {
  const std::string notAnElf = folder + "/libnotelf.so";
  std::ofstream(notAnElf) << "not an ELF file";
  struct Case {
    std::string library;
    std::string said;
  } cases[] = {
      {.library = "/nonexistent/libpcsclite.so.1",
       .said = "/nonexistent/libpcsclite.so.1: /nonexistent/libpcsclite.so.1: does not exist"},
      {.library = notAnElf, .said = notAnElf + ": " + LoaderSays(notAnElf)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    HostProcess nolib({{"KOLVANE_CONFIG", SettingsBinding(folder, c.library)},
                       {"KOLVANE_TEST_UI", folder + "/none.json"}});
    json o = nolib.Call({{"id", 1},
                         {"call", "create"},
                         {"origin", "https://bank.example"},
                         {"top_origin", "https://bank.example"}});
    json r = nolib.Call(
        {{"id", 2}, {"object", o["object"]}, {"call", "Login"}, {"args", {wrappedKey, false}}});
    EXPECT_EQ(r["hresult"], 0);
    EXPECT_EQ(r["value"], 126) << r.dump();
    EXPECT_EQ(r["properties"]["ErrCode"], 126);
    EXPECT_EQ(nolib.CloseAndWait(), 0);
    const std::string said = nolib.ErrorOutput();
    EXPECT_NE(said.find("kolvane-host: cannot load " + c.said + "\n"), std::string::npos) << said;
  }
}

// A host whose dialog module cannot be loaded (here: not a library) ends each dialog as
// cancelled, and says why on standard error in the loader's words.
TEST_F(OperationTest, ADialogModuleThatCannotBeLoadedIsNamedWithTheLoadersReason) {
  HostProcess::Launch launch;
  launch.program = folder + "/kolvane-host";
  std::filesystem::copy_file(HostProcess::HostPath(), launch.program);
  const std::string module = folder + "/libkolvane_dialogs_qt.so";
  std::ofstream(module) << "not an ELF file";
  launch.env = {{"KOLVANE_CONFIG", SettingsBinding(folder, KOLVANE_ONE_READER_PCSC)},
                {"KOLVANE_TEST_UI", ""}};
  HostProcess bare(launch);
  json o = bare.Call({{"id", 1},
                      {"call", "create"},
                      {"origin", "https://bank.example"},
                      {"top_origin", "https://bank.example"}});
  json r = bare.Call(
      {{"id", 2}, {"object", o["object"]}, {"call", "Login"}, {"args", {wrappedKey, false}}});
  EXPECT_EQ(r["value"], Code(RC_PIN_CANCELLED)) << r.dump();
  EXPECT_EQ(bare.CloseAndWait(), 0);
  const std::string said = bare.ErrorOutput();
  EXPECT_NE(said.find("kolvane-host: cannot load " + module + ": " + LoaderSays(module) + "\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("dialogs end as cancelled"), std::string::npos) << said;
}

TEST_F(OperationTest, TransactWithoutLoginFailsAtTheCardCheck) {
  StartHost(json::array());
  // Both session key texts are empty, so the key check passes; the card check then fails. No
  // operation of this process has bound the PC/SC library yet, so the binding itself answers.
  json r = Call("Transact", {"0001", "0002", kGenTac, kConfirm, "822", "", false});
  EXPECT_EQ(r["value"], Code(0x80100001)) << r.dump();  // SCARD_F_INTERNAL_ERROR
  EXPECT_TRUE(DialogLog().empty());
}

TEST_F(OperationTest, ACardWhoseRecordWasNotReadAtLoginIsNotTheLoginsCard) {
  StartHost(json::array({kPin}));
  tools::Fault noFile;
  noFile.command = *tools::CommandSelector::Parse("select-ef");
  noFile.status = 0x6A82;
  noFile.once = true;
  Card(0).AddFault(noFile);
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  EXPECT_EQ(Transact(wrappedKey)["value"], Code(RC_NOT_LOGIN_CARD));
}

TEST_F(OperationTest, ARefusedRecordInTransactIsNotTheLoginsCard) {
  StartHost(json::array({kPin}));
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  tools::Fault refuse;
  refuse.command = *tools::CommandSelector::Parse("read-record");
  refuse.status = 0x6A83;
  Card(0).AddFault(refuse);
  EXPECT_EQ(Transact(wrappedKey)["value"], Code(RC_NOT_LOGIN_CARD));
  // Whatever the outcome, Transact closed the login session.
  CardConnection probe(ReaderName(0));
  EXPECT_EQ(probe.Result(), SCARD_S_SUCCESS);
}

TEST_F(OperationTest, TransactWithCheckCardAsksForReinsertionAfterTheConfirmation) {
  StartHost(json::array({kPin, kConfirmOk, {{"dialog", "reinsert"}, {"cancel_after_ms", 300}}}));
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  json r = Transact(wrappedKey, true);
  EXPECT_EQ(r["value"], Code(RC_READER_CANCELLED)) << r.dump();
  // The confirmation had been given: PCode and the card's data are set, the TAC is not.
  EXPECT_EQ(r["properties"]["PCode"], "0001");
  EXPECT_EQ(r["properties"]["TAC"], "");
  auto dialogs = DialogLog();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[2]["dialog"], "reinsert");
  CardConnection probe(ReaderName(0));
  EXPECT_EQ(probe.Result(), SCARD_S_SUCCESS);
}

TEST_F(OperationTest, ARefusedPinAtLoginKeepsNothingOfTheCard) {
  StartHost(json::array({{{"dialog", "pin"}, {"digits", "999999"}}, {{"dialog", "message"}}}));
  json r = Call("Login", {wrappedKey, false});
  EXPECT_EQ(r["value"], Code(RC_PIN_VERIFY_FAILED));
  auto dialogs = DialogLog();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1]["text"], "晶片金融卡密碼驗證失敗             ");
  EXPECT_EQ(Card(0).RemainingTries(), 2);
}

}  // namespace
}  // namespace kolvane::test
