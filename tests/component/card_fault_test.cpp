// Faults that must leave nothing behind: the card pulled at each card command of each
// operation, pcscd stopped during an operation, and the host's input closed in each dialog and
// each card wait. Each ends with its code, the card free for another client, and no hang.
#include <thread>

#include "base/result_code.h"
#include "operation_fixture.h"
#include "platform/system_texts.h"
#include "platform/utf.h"

namespace kolvane::test {
namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;

// What pcsc-lite reports for a command whose card was taken out before it answered.
constexpr uint32_t kRemovedCard = 0x80100016;  // SCARD_E_NOT_TRANSACTED

const json kPin = {{"dialog", "pin"}, {"digits", "123456"}};
const json kConfirmOk = {{"dialog", "confirm"}};
const json kMessage = {{"dialog", "message"}};
const json kTransactArgs = {"0001", "0002", OperationTest::kGenTac, OperationTest::kConfirm, "822",
                            "",     false};

json Hold(const char* dialog) { return {{"dialog", dialog}, {"hold", true}}; }

tools::Fault PullAt(const char* command, size_t skip) {
  tools::Fault f;
  f.command = *tools::CommandSelector::Parse(command);
  f.pull = true;
  f.once = true;
  f.skip = skip;
  return f;
}

tools::Fault Silence(const char* command) {
  tools::Fault f;
  f.command = *tools::CommandSelector::Parse(command);
  f.cutTo = 0;  // the card takes the command and never answers
  return f;
}

std::string SystemText(uint32_t code) {
  return platform::Utf16ToUtf8(platform::MakeSystemTexts(false)->Message(code));
}

// An exclusive connection gets the card: nothing of the host holds it.
void ExpectCardFree() {
  CardConnection probe(PcscTestBed::ReaderName(0), SCARD_SHARE_EXCLUSIVE);
  EXPECT_EQ(probe.Result(), SCARD_S_SUCCESS) << std::hex << probe.Result();
}

// Names a table's instances after its rows.
template <class Case>
auto RowNames(const std::vector<Case>& (*rows)()) {
  return [rows](const ::testing::TestParamInfo<size_t>& info) {
    return std::string(rows()[info.param].name);
  };
}

class CardFaults : public OperationTest {
 protected:
  // Waits (bounded) until the card has seen `count` commands.
  void AwaitCommands(size_t count) {
    for (int i = 0; i < 200 && CardCommands().size() < count; ++i)
      std::this_thread::sleep_for(milliseconds(25));
    ASSERT_EQ(CardCommands().size(), count);
  }
  // pcscd back, at the same socket (on other ports), with a card in each reader.
  void StartPcscdAgain() {
    Pcscd().Start();
    PutCard(0);
    PutCard(1);
  }
  json TransactArgs() {
    json args = kTransactArgs;
    args[5] = wrappedKey;
    return args;
  }
};

// ---- The card pulled at each command -------------------------------------------------------

// Transact rows run after a successful Login; their commands count from Transact's first.
struct PullCase {
  const char* name;
  const char* operation;
  const char* command;
  size_t skip;  // matching commands carried out first
  json steps;   // the operation's dialogs (after Login's for Transact)
  uint32_t code;
  bool box;  // a warning box with the system's text for the removed card
};

const std::vector<PullCase>& PullCases() {
  static const std::vector<PullCase> cases = {
      {"gentac_select_app", "GenerateTAC", "select-app", 0, json::array(), RC_SELECT_MF_FAILED,
       false},
      {"gentac_first_verify",
       "GenerateTAC",
       "verify",
       0,
       {kPin, kMessage},
       RC_PIN_VERIFY_FAILED,
       true},
      {"gentac_select_ef",
       "GenerateTAC",
       "select-ef",
       0,
       {kPin, kMessage},
       RC_ACCOUNT_READ_FAILED,
       true},
      {"gentac_read_record",
       "GenerateTAC",
       "read-record",
       0,
       {kPin, kMessage},
       RC_ACCOUNT_READ_FAILED,
       true},
      {"gentac_second_verify",
       "GenerateTAC",
       "verify",
       1,
       {kPin, kConfirmOk, kPin, kMessage},
       RC_PIN_VERIFY_FAILED,
       true},
      {"gentac_tac",
       "GenerateTAC",
       "tac",
       0,
       {kPin, kConfirmOk, kPin, kMessage},
       RC_TAC_FAILED,
       true},
      {"login_select_app", "Login", "select-app", 0, json::array(), RC_SELECT_MF_FAILED, false},
      {"login_verify", "Login", "verify", 0, {kPin, kMessage}, RC_PIN_VERIFY_FAILED, true},
      // Login reads its record without reporting a failure: the Transact after it fails.
      {"login_select_ef", "Login", "select-ef", 0, {kPin}, RC_OK, false},
      {"login_read_record", "Login", "read-record", 0, {kPin}, RC_OK, false},
      {"transact_card_check_select_ef", "Transact", "select-ef", 0, json::array(), kRemovedCard,
       false},
      {"transact_card_check_read_record", "Transact", "read-record", 0, json::array(), kRemovedCard,
       false},
      {"transact_account_select_ef",
       "Transact",
       "select-ef",
       1,
       {kMessage},
       RC_ACCOUNT_READ_FAILED,
       true},
      {"transact_account_read_record",
       "Transact",
       "read-record",
       1,
       {kMessage},
       RC_ACCOUNT_READ_FAILED,
       true},
      {"transact_select_app",
       "Transact",
       "select-app",
       0,
       {kConfirmOk},
       RC_SELECT_MF_FAILED,
       false},
      {"transact_verify",
       "Transact",
       "verify",
       0,
       {kConfirmOk, kPin, kMessage},
       RC_PIN_VERIFY_FAILED,
       true},
      {"transact_tac", "Transact", "tac", 0, {kConfirmOk, kPin, kMessage}, RC_TAC_FAILED, true},
  };
  return cases;
}

class CardPulled : public CardFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(CardPulled, EndsWithItsCodeAndClosesTheCard) {
  const PullCase& c = PullCases()[GetParam()];
  const bool transact = std::string(c.operation) == "Transact";
  json steps = transact ? json{kPin} : json::array();
  for (const auto& s : c.steps) steps.push_back(s);
  StartHost(steps);
  if (transact) {
    ASSERT_EQ(Call("Login", {wrappedKey, false})["value"], 0);
  }
  Card(0).AddFault(PullAt(c.command, c.skip));
  json r = std::string(c.operation) == "Login" ? Call("Login", {wrappedKey, false})
           : transact                          ? Call("Transact", TransactArgs())
                                               : GenerateTac();
  ASSERT_FALSE(r.is_null()) << "no reply";
  EXPECT_EQ(r["value"], Code(c.code)) << r.dump();
  EXPECT_EQ(r["properties"]["ErrCode"], Code(c.code));
  for (const char* empty : {"TrancNo", "TAC", "TACMAC"})
    EXPECT_EQ(r["properties"][empty], "") << empty;
  const auto dialogs = DialogLog();
  ASSERT_FALSE(dialogs.empty() && c.box);
  if (c.box) {
    EXPECT_EQ(dialogs.back()["dialog"], "message");
    EXPECT_EQ(dialogs.back()["text"], SystemText(kRemovedCard));
  } else if (!dialogs.empty()) {
    EXPECT_NE(dialogs.back()["dialog"], "message");
  }
  if (c.code == RC_OK) {
    // The login session went on without the card; its Transact finds none.
    json t = Call("Transact", TransactArgs());
    EXPECT_NE(t["value"], 0) << t.dump();
  }
  // The host goes on serving; once the object goes (and with it a login session) the card,
  // back in, is free at once.
  EXPECT_EQ(Call("GetErrMsg", {Code(RC_TAC_FAILED)})["value"], "交易序號及TAC值產生失敗");
  Release(object);
  InsertCard(0);
  EnsureHealthy();
  ExpectCardFree();
}

INSTANTIATE_TEST_SUITE_P(EachCommand, CardPulled, ::testing::Range(size_t{0}, PullCases().size()),
                         RowNames(&PullCases));

// ---- pcscd stopped during an operation -----------------------------------------------------

struct OutageCase {
  const char* name;
  json steps;
  bool cardIn;
  const char* silenced;   // a command the card never answers, or null
  size_t commandsFirst;   // card commands seen before pcscd stops
  bool backBeforeTheEnd;  // pcscd is back before the operation ends
  uint32_t code;
};

const std::vector<OutageCase>& OutageCases() {
  static const std::vector<OutageCase> cases = {
      // Waiting on the card's answer: the command fails.
      {"during_a_card_command", json::array(), true, "select-app", 1, false, RC_SELECT_MF_FAILED},
      // Polling an empty reader with the notice up: every connect fails, even with pcscd back
      // (the context was the old one's), and the wait goes on until the user cancels.
      {"during_the_card_notice",
       {{{"dialog", "notice"}, {"cancel_after_ms", 2500}}},
       false,
       nullptr,
       0,
       true,
       RC_READER_CANCELLED},
  };
  return cases;
}

class PcscdOutage : public CardFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(PcscdOutage, EndsTheOperationAndTheNextOneWorks) {
  const OutageCase& c = OutageCases()[GetParam()];
  if (!c.cardIn) RemoveCard(0);
  json steps = c.steps;
  for (const json& s : {kPin, kConfirmOk, kPin}) steps.push_back(s);
  StartHost(steps);
  if (c.silenced) Card(0).AddFault(Silence(c.silenced));
  Send("GenerateTAC", {"0001", "0002", kGenTac, kConfirm, "822", wrappedKey, true});
  if (c.commandsFirst > 0) AwaitCommands(c.commandsFirst);
  std::this_thread::sleep_for(milliseconds(300));
  Pcscd().Stop();
  if (c.backBeforeTheEnd) {
    std::this_thread::sleep_for(milliseconds(300));
    StartPcscdAgain();
  }
  json r = host->Poll(20000);
  ASSERT_FALSE(r.is_null()) << "the operation did not end";
  EXPECT_EQ(r["value"], Code(c.code)) << r.dump();
  if (!c.backBeforeTheEnd) StartPcscdAgain();
  // The next operation of the same host establishes its own context with the new pcscd.
  json next = GenerateTac();
  EXPECT_EQ(next["value"], 0) << next.dump();
  ExpectCardFree();
}

INSTANTIATE_TEST_SUITE_P(Outages, PcscdOutage, ::testing::Range(size_t{0}, OutageCases().size()),
                         RowNames(&OutageCases));

// ---- End of input in each dialog and card wait ---------------------------------------------

struct InputEndCase {
  const char* name;
  const char* operation;
  json steps;  // the last one holds
  bool checkCard;
  bool cardIn;
  size_t commandsFirst;  // card commands seen before the wait
  bool twoReaders = false;
};

const std::vector<InputEndCase>& InputEndCases() {
  static const std::vector<InputEndCase> cases = {
      {"reader_choice", "GenerateTAC", {Hold("reader")}, true, true, 0, true},
      {"card_notice", "GenerateTAC", {Hold("notice")}, false, true, 0},
      {"first_pin", "GenerateTAC", {Hold("pin")}, true, true, 1},
      {"confirmation", "GenerateTAC", {kPin, Hold("confirm")}, true, true, 4},
      {"second_pin", "GenerateTAC", {kPin, kConfirmOk, Hold("pin")}, true, true, 4},
      {"message_box",
       "GenerateTAC",
       {{{"dialog", "pin"}, {"digits", "999999"}}, Hold("message")},
       true,
       true,
       2},
      {"reinsert_prompt", "Login", {Hold("reinsert")}, true, true, 0},
      {"login_pin", "Login", {Hold("pin")}, false, true, 1},
      // Card waits with nothing shown: the polling after the notice was closed with Enter, and
      // the wait before the first connect.
      {"polling_without_the_notice",
       "GenerateTAC",
       {{{"dialog", "notice"}, {"enter", true}}},
       true,
       false,
       0},
      {"wait_before_the_connect", "GenerateTAC", json::array(), true, true, 0},
  };
  return cases;
}

class InputClosed : public CardFaults, public ::testing::WithParamInterface<size_t> {};

TEST_P(InputClosed, EndsTheHostAndFreesTheCardAtOnce) {
  const InputEndCase& c = InputEndCases()[GetParam()];
  if (!c.cardIn) RemoveCard(0);
  StartHost(c.steps, !c.twoReaders);
  if (std::string(c.operation) == "Login")
    Send("Login", {wrappedKey, c.checkCard});
  else
    Send("GenerateTAC", {"0001", "0002", kGenTac, kConfirm, "822", wrappedKey, c.checkCard});
  if (c.commandsFirst > 0) AwaitCommands(c.commandsFirst);
  // The last step is the one that waits: every dialog before it has ended.
  for (int i = 0; i < 200 && DialogLog().size() + 1 < c.steps.size(); ++i)
    std::this_thread::sleep_for(milliseconds(25));
  std::this_thread::sleep_for(milliseconds(c.steps.empty() ? 20 : 200));
  EXPECT_EQ(host->CloseAndWait(3000), 0);
  host.reset();
  if (!c.cardIn) InsertCard(0);
  ExpectCardFree();
}

INSTANTIATE_TEST_SUITE_P(EachWait, InputClosed, ::testing::Range(size_t{0}, InputEndCases().size()),
                         RowNames(&InputEndCases));

}  // namespace
}  // namespace kolvane::test
