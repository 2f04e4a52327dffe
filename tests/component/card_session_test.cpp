// What the host holds on the card and for how long: login sessions closed before new ones, kept
// across other objects' operations, a card another client holds meanwhile, cards that stop
// answering, and end of input in every state.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bank/bank_side.h"
#include "base/hex.h"
#include "base/result_code.h"
#include "operation_fixture.h"

namespace kolvane::test {
namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const json kPin = {{"dialog", "pin"}, {"digits", "123456"}};
const json kConfirmOk = {{"dialog", "confirm"}};

// Another client connects exclusively: nothing of the host holds the card any more. pcscd
// frees what a client that went away held on its own time, so that case may take `waitMs`.
void ExpectCardFree(int waitMs = 0) {
  const auto deadline = Clock::now() + milliseconds(waitMs);
  LONG result;
  for (;;) {
    CardConnection probe(PcscTestBed::ReaderName(0), SCARD_SHARE_EXCLUSIVE);
    result = probe.Result();
    if (result == SCARD_S_SUCCESS || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_EQ(result, SCARD_S_SUCCESS) << std::hex << result;
}

tools::Fault Silence(const char* command) {
  tools::Fault f;
  f.command = *tools::CommandSelector::Parse(command);
  f.cutTo = 0;  // the card takes the command and never answers
  return f;
}

// ---- Login sessions -------------------------------------------------------------------------

TEST_F(OperationTest, ALoginRetriedAfterAWrongPinGetsTheCard) {
  StartHost({{{"dialog", "pin"}, {"digits", "999999"}}, {{"dialog", "message"}}, kPin});
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], Code(RC_PIN_VERIFY_FAILED));
  // The first session still holds the card exclusively; the retry closes it first.
  json retry = Call("Login", {wrappedKey, false});
  EXPECT_EQ(retry["value"], 0) << retry.dump();
  Release(object);
  ExpectCardFree();
}

TEST_F(OperationTest, GenerateTacAfterALoginOnTheSameObjectGetsTheCard) {
  StartHost({kPin, kPin, kConfirmOk, kPin});
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  json r = GenerateTac(true);
  EXPECT_EQ(r["value"], 0) << r.dump();
  Release(object);
  ExpectCardFree();
}

TEST_F(OperationTest, ALoginSessionSurvivesAnotherObjectsOperation) {
  StartHost({kPin, kConfirmOk, kPin});
  ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  // The other object's operation loads the binding again and fails on its text at once.
  const int64_t other = CreateObject();
  json b = CallOn(other, "GenerateTAC",
                  {"0001", "0002", "1:PCode;2:X;", kConfirm, "822", wrappedKey, true});
  EXPECT_EQ(b["value"], Code(RC_GENTAC_NO_OUTACNO)) << b.dump();
  json t = Transact(wrappedKey);
  EXPECT_EQ(t["value"], 0) << t.dump();
  Release(other);
  Release(object);
  ExpectCardFree();
}

// Another object's key check between a Login and its Transact, whether it checks out (with a key
// of its own) or fails: the Transact's results are encrypted under the key its own Login checked.
TEST_F(OperationTest, EachObjectEncryptsUnderTheKeyItCheckedItself) {
  security::SessionKeyBytes otherKey;
  for (size_t i = 0; i < otherKey.size(); ++i) otherKey[i] = static_cast<uint8_t>(0xA5 ^ i);
  platform::MasterKeyBytes master;
  ASSERT_TRUE(base::HexToBytes(kMasterKey, master.data(), master.size()));
  std::string otherWrapped;
  ASSERT_EQ(bank::WrapSessionKey(master, otherKey, otherWrapped), 0u);
  const struct {
    const char* name;
    std::string key;
    int32_t code;
  } others[] = {
      {"another key checks out", otherWrapped, Code(RC_GENTAC_NO_OUTACNO)},
      {"another key fails its check", std::string(32, '0'), Code(RC_SESSION_KEY_LENGTH)},
  };
  StartHost({kPin, kConfirmOk, kPin, kPin, kConfirmOk, kPin});
  const int64_t other = CreateObject();
  for (const auto& c : others) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
    // The other object's GenerateTAC ends after its key check, on its text.
    json b = CallOn(other, "GenerateTAC",
                    {"0001", "0002", "1:PCode;2:X;", kConfirm, "822", c.key, true});
    EXPECT_EQ(b["value"], c.code) << b.dump();
    json t = Transact(wrappedKey);
    ASSERT_EQ(t["value"], 0) << t.dump();
    const json& p = t["properties"];
    const std::vector<uint8_t> tac = Decrypt(p["TAC"], true);
    EXPECT_EQ(tac.size(), 8u);
    EXPECT_EQ(Decrypt(p["TACMAC"], false), tac);
  }
  Release(other);
}

// ---- A card another client holds ------------------------------------------------------------

// While another client holds the card, every connect of the prompt's watcher (or of the notice's
// poller) fails: no usable card. The first connect after that client let go ends the prompt
// with OK, and the operation goes on with the card.
struct HeldCardCase {
  const char* name;
  const char* call;
  bool checkCard;
  DWORD otherShare;  // how the other client holds the card, from before the call
  int holdMs;        // how long it holds it after the call started
  json steps;
  const char* prompt;
};

const std::vector<HeldCardCase>& HeldCardCases() {
  static const std::vector<HeldCardCase> cases = {
      // Login's own exclusive connect fails, so the prompt asks for a card while one is in.
      {.name = "login_insert_prompt",
       .call = "Login",
       .checkCard = false,
       .otherShare = SCARD_SHARE_EXCLUSIVE,
       .holdMs = 2500,
       .steps = {{{"dialog", "reinsert"}}, kPin},
       .prompt = "請插入晶片金融卡"},
      // Login's shared connect works and the re-insertion is asked for; the watcher's exclusive
      // connects fail while the other shares the card.
      {.name = "login_reinsert_prompt",
       .call = "Login",
       .checkCard = true,
       .otherShare = SCARD_SHARE_SHARED,
       .holdMs = 1500,
       .steps = {{{"dialog", "reinsert"}}, kPin},
       .prompt = "為加強網路交易安全，請重新插入晶片金融卡"},
      // GenerateTAC's poller, with the notice up, fails to connect just as the watcher does.
      {.name = "generate_tac_notice",
       .call = "GenerateTAC",
       .checkCard = false,
       .otherShare = SCARD_SHARE_EXCLUSIVE,
       .holdMs = 2500,
       .steps = {{{"dialog", "notice"}}, kPin, kConfirmOk, kPin},
       .prompt = "為加強網路交易安全，請您重新插入晶片金融卡"},
  };
  return cases;
}

class HeldCard : public OperationTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(HeldCard, ThePromptEndsOkOnceTheOtherClientLetsGo) {
  const HeldCardCase& c = HeldCardCases()[GetParam()];
  StartHost(c.steps);
  auto other = std::make_unique<CardConnection>(ReaderName(0), c.otherShare);
  ASSERT_EQ(other->Result(), SCARD_S_SUCCESS);
  if (std::string(c.call) == "Login")
    Send("Login", {wrappedKey, c.checkCard});
  else
    Send("GenerateTAC", {"0001", "0002", kGenTac, kConfirm, "822", wrappedKey, c.checkCard});
  std::this_thread::sleep_for(milliseconds(c.holdMs));
  ASSERT_TRUE(DialogLog().empty()) << "the prompt ended while the card was held";

  other.reset();
  const auto released = Clock::now();
  // The prompt's line, found by its kind: the notice logs from its own thread, maybe after the
  // PIN dialog that follows it.
  const json kind = c.steps[0]["dialog"];
  json prompt;
  while (prompt.is_null() && Clock::now() - released < std::chrono::seconds(5)) {
    for (const json& line : DialogLog())
      if (line["dialog"] == kind) prompt = line;
    if (prompt.is_null()) std::this_thread::sleep_for(milliseconds(20));
  }
  // The watcher connects every 100 ms, so the prompt ends well within half a second of the
  // release; 2 s leaves room for a loaded machine.
  const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - released);
  EXPECT_LT(waited, std::chrono::seconds(2)) << waited.count() << " ms";
  ASSERT_FALSE(prompt.is_null()) << "the prompt stayed after the card was free";
  EXPECT_EQ(prompt["prompt"], c.prompt);
  EXPECT_EQ(prompt["result"], "ok");
  json r = Receive();
  EXPECT_EQ(r["value"], 0) << r.dump();
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldCard, ::testing::Range(size_t{0}, HeldCardCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(HeldCardCases()[info.param].name);
                         });

// ---- Cards that stop answering, and end of input ---------------------------------------------

TEST_F(OperationTest, ATacCommandThatNeverAnswersEndsAsATransmissionFailure) {
  StartHost({kPin, kConfirmOk, kPin, {{"dialog", "message"}}});
  Card(0).AddFault(Silence("tac"));
  const auto start = Clock::now();
  json r = GenerateTac();
  EXPECT_EQ(r["value"], Code(RC_TAC_FAILED)) << r.dump();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  for (const char* empty : {"TrancNo", "TAC", "TACMAC"})
    EXPECT_EQ(r["properties"][empty], "") << empty;
  auto dialogs = DialogLog();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs.back()["dialog"], "message");
  EXPECT_EQ(dialogs.back()["text"], "The time allowed for the operation has run out.\r\n");
  // The host still serves, and leaves on end of input.
  EXPECT_EQ(Call("GetErrMsg", {Code(RC_TAC_FAILED)})["value"], "交易序號及TAC值產生失敗");
  EXPECT_EQ(host->CloseAndWait(3000), 0);
  host.reset();
  Card(0).ClearFaults();
  Card(0).Reconnect();
  EnsureHealthy();
  ExpectCardFree(5000);
}

TEST_F(OperationTest, EndOfInputEndsTheHostWhileTheCardDoesNotAnswer) {
  Card(0).AddFault(Silence("select-app"));
  StartHost(json::array());
  Send("Login", {wrappedKey, false});
  for (int i = 0; i < 100 && CardCommands().empty(); ++i)
    std::this_thread::sleep_for(milliseconds(50));
  ASSERT_EQ(CardCommands().size(), 1u) << "the SELECT never reached the card";
  const auto start = Clock::now();
  EXPECT_EQ(host->CloseAndWait(3000), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  host.reset();
  Card(0).ClearFaults();
  Card(0).Reconnect();
  EnsureHealthy();
  ExpectCardFree(5000);
}

TEST_F(OperationTest, EndOfInputEndsTheHostPollingForACardAfterTheNoticeClosed) {
  RemoveCard(0);
  // Enter closes the notice; the operation goes on polling the empty reader with nothing shown.
  StartHost({{{"dialog", "notice"}, {"enter", true}}});
  Send("GenerateTAC", {"0001", "0002", kGenTac, kConfirm, "822", wrappedKey, true});
  for (int i = 0; i < 100 && DialogLog().empty(); ++i)
    std::this_thread::sleep_for(milliseconds(50));
  ASSERT_EQ(DialogLog().size(), 1u);
  std::this_thread::sleep_for(milliseconds(300));
  const auto start = Clock::now();
  EXPECT_EQ(host->CloseAndWait(3000), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  host.reset();
  InsertCard(0);
  ExpectCardFree(5000);
}

}  // namespace
}  // namespace kolvane::test
