// GenerateTAC end to end: the card commands it sends, the dialogs it shows, the properties it
// leaves, and every failure of its table.
#include <algorithm>
#include <thread>

#include "base/result_code.h"
#include "kolvane-card/account_record.h"
#include "kolvane-card/tac.h"
#include "operation_fixture.h"

namespace kolvane::test {
namespace {

using json = nlohmann::json;
using tools::Bytes;

// The nested pairs build one JSON object, a step of the script that StartHost writes for the
// host's dialogs. These digits reach the card as the PIN block 123456FFFFFFFFFF in the expected
// commands below, so the two must be changed together.
const json kPin = {{"dialog", "pin"}, {"digits", "123456"}};
const json kConfirmOk = {{"dialog", "confirm"}};

// HexText separates with spaces. They are removed here so that the result can be spliced into the
// compact command strings CardCommands returns.
std::string ToHex(const Bytes& b) {
  std::string t = tools::HexText(b);
  std::erase(t, ' ');
  return t;
}

// The script holds one step per dialog, in the order the operation opens them: first PIN,
// confirmation, second PIN. A change in that order breaks the script as well as the expected
// commands.
TEST_F(OperationTest, GenerateTacSendsExactlyTheCommandsAndEncryptsTheCardsItems) {
  StartHost({kPin, kConfirmOk, kPin});
  json r = GenerateTac();
  ASSERT_EQ(r["hresult"], 0) << r.dump();
  EXPECT_EQ(r["value"], 0) << r.dump();
  const json& p = r["properties"];
  EXPECT_EQ(p["ErrCode"], 0);
  EXPECT_EQ(p["PCode"], "0001");  // the destination bank is the card's bank
  EXPECT_EQ(p["Issuer"], "82200000");
  EXPECT_EQ(p["Comment"], "12345678");
  EXPECT_EQ(p["OutAxno"], "8220001234567890");

  // TAC input: the values with the placeholders replaced, padded to 16 bytes, then Le.
  const std::string input =
      "0001"
      "8220001234567890"
      "100000";
  // 4 + 16 + 6 = 26 bytes, and the next multiple of 16 is 32, or 0x20, which is the length byte of
  // the last command below.
  Bytes padded(input.begin(), input.end());
  padded.resize(32, 0);
  // The whole list is compared, so an extra, missing or reordered command fails. The account
  // record is read only after the first PIN, and the PIN is verified again just before the TAC
  // command.
  EXPECT_EQ(CardCommands(), (std::vector<std::string>{
                                "00A4040008A00000017295000100",
                                "0020001008123456FFFFFFFFFF",
                                "00A40200021001",
                                "00B20105BB",
                                "0020001008123456FFFFFFFFFF",
                                "00E2108020" + ToHex(padded) + "00",
                            }));

  // The card's items come back only encrypted, and decrypt to what the card answered.
  auto log = Card(0).Log();
  // The TAC command is the last one logged. Its answer starts with a length byte, then that many
  // bytes of serial.
  const Bytes& response = *log.back().response;
  ASSERT_GT(response.size(), 2u);
  const size_t l1 = response[0];
  Bytes serial(response.begin() + 1, response.begin() + 1 + l1);
  // The expected TAC is computed here from the card's key and the padded input, so the check does
  // not rest on the bytes the host passed on.
  Bytes tac = tools::ComputeTac(Card(0).CardKey(), padded);
  std::string trancNo = p["TrancNo"];
  // Padding adds 1 to 8 bytes to fill 8-byte blocks, and a block is 16 hex digits. A 4-byte serial
  // gives 16 digits; an 8-byte one gets a whole extra block and gives 32.
  EXPECT_EQ(trancNo.size(), 16 * (l1 / 8 + 1));
  EXPECT_EQ(Decrypt(trancNo, true), serial);
  EXPECT_EQ(Decrypt(p["TAC"], true), tac);
  // TAC and TACMAC carry the same bytes, encrypted in CBC and ECB mode respectively. They
  // therefore decrypt to the same value while their texts have to differ.
  EXPECT_EQ(Decrypt(p["TACMAC"], false), tac);
  EXPECT_NE(p["TAC"], p["TACMAC"]);

  auto dialogs = DialogLog();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0]["dialog"], "pin");
  EXPECT_EQ(dialogs[0]["prompt"], "請輸入晶片金融卡密碼:");
  EXPECT_EQ(dialogs[1]["dialog"], "confirm");
  // Two plain strings in braces make a JSON array, so this also checks the order in which the
  // accounts are offered. The scripted confirmation names no account, and the first one is used.
  EXPECT_EQ(dialogs[1]["accounts"], (json{"8220001234567890", "8220009876543210"}));
  EXPECT_EQ(dialogs[1]["color"], "#FF6600");
  std::string page = dialogs[1]["page"];
  // Only fragments of the page are searched for, so the rest of its markup can change without
  // failing this test.
  EXPECT_NE(page.find("1,000.00"), std::string::npos) << page;
  EXPECT_NE(page.find(">822</FONT>"), std::string::npos) << page;
  EXPECT_EQ(dialogs[2]["prompt"], "請再次輸入晶片金融卡密碼:");
  // Neither the digits nor the PIN block are logged.
  for (const auto& d : dialogs) {
    EXPECT_FALSE(d.contains("digits")) << d.dump();
    EXPECT_EQ(d.dump().find("123456FF"), std::string::npos) << d.dump();
  }
}

// The confirmation step picks the second account, which has to show in both OutAxno and the card
// input. Both processing codes passed are 2568, so PCode is 2568 whichever of them the bank
// selects.
TEST_F(OperationTest, ProcessingCodeFollowsTheBankAndThe2568RuleKeepsSpaces) {
  StartHost({kPin, {{"dialog", "confirm"}, {"account", "8220009876543210"}}, kPin});
  json r = Call("GenerateTAC",
                {"2568", "2568", "1:PCode;2:OutAcno;3: 12 ;", kConfirm, "700", wrappedKey, true});
  ASSERT_EQ(r["value"], 0) << r.dump();
  EXPECT_EQ(r["properties"]["PCode"], "2568");
  EXPECT_EQ(r["properties"]["OutAxno"], "8220009876543210");
  std::string tacCommand = CardCommands().back();
  // The first 10 hex digits are the five header bytes. The 48 after them are 4 + 16 + 4 = 24
  // bytes: code, account and the value " 12 " with both its spaces. What follows those bytes is
  // not compared.
  EXPECT_EQ(tacCommand.substr(10, 48),
            ToHex(Bytes{'2', '5', '6', '8', '8', '2', '2', '0', '0', '0', '9', '8',
                        '7', '6', '5', '4', '3', '2', '1', '0', ' ', '1', '2', ' '}));
}

// Passing false to StartHost leaves the one-reader library out of the settings, so the host sees
// both readers and has to ask. The script chooses reader 0, whose card then serves the usual three
// dialogs.
TEST_F(OperationTest, TwoReadersShowTheReaderDialog) {
  PutCard(1, false);
  StartHost({{{"dialog", "reader"}, {"choose", ReaderName(0)}}, kPin, kConfirmOk, kPin}, false);
  json r = GenerateTac();
  EXPECT_EQ(r["value"], 0) << r.dump();
  auto dialogs = DialogLog();
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0]["dialog"], "reader");
  EXPECT_EQ(dialogs[0]["readers"], (json{ReaderName(0), ReaderName(1)}));
}

// A failure row: the dialog steps, a card fault, the arguments, and what must come out.
struct FailureCase {
  const char* name;
  json steps;
  // Empty means the card answers normally and the failure comes from the arguments or a dialog.
  std::optional<tools::Fault> fault;
  std::string genTac = OperationTest::kGenTac;
  std::string confirm = OperationTest::kConfirm;
  std::string pcode = "0001";
  // Drops the first hex digit of the wrapped key, which leaves it with an incomplete byte.
  bool badKey = false;
  // Expected in both the returned value and ErrCode.
  uint32_t code;
  size_t commandsSent;  // card commands that reached the card
  // Also decides PCode, which stays empty until the card's bank is known and can be compared with
  // the destination bank.
  bool accountsRead;    // Issuer and Comment set
  // Null skips the check of the last dialog; otherwise that dialog must be a warning message with
  // exactly this text, trailing spaces included.
  const char* message = nullptr;
};

// Makes the card answer the named command with the status word sw. Parse's result is dereferenced
// unchecked, so the name has to be one that it knows.
tools::Fault Refuse(const char* command, uint16_t sw) {
  tools::Fault f;
  f.command = *tools::CommandSelector::Parse(command);
  f.status = sw;
  return f;
}

// The parameter is an index into FailureCases(), so each test builds the table afresh and takes
// its own row.
class GenerateTacFailure : public OperationTest, public ::testing::WithParamInterface<int> {};

// Replaces the data the card answers to the TAC command, which lets a row present a malformed
// answer without a refusal by the card.
tools::Fault TacAnswer(Bytes data) {
  tools::Fault f;
  f.command = *tools::CommandSelector::Parse("tac");
  f.data = std::move(data);
  return f;
}

// The rows follow the operation's course, and commandsSent shows how far it came: 0 for refused
// arguments, 1 after selecting the application, 2 after the first PIN, 4 after selecting and
// reading the account file, 5 after the second PIN, 6 with the TAC command. A refused command
// counts too, since it reached the card: the "account" row fails on the read and still expects 4.
std::vector<FailureCase> FailureCases() {
  // The length byte 0xC8 announces 200 bytes of serial where four follow, so the answer has to be
  // refused rather than read past its end.
  const tools::Fault overrun = TacAnswer({0xC8, 1, 2, 3, 4});
  // In the last row the text with its placeholders is 5 + 7 + 229 = 241 bytes and passes the early
  // check. With the values it is 4 + 16 + 229 = 249, one more than the 248 that
  // TheTacInputIsMeasuredWithItsFinalValues gets through, so it fails only after the fifth
  // command.
  return {
      {"pcode",
       json::array(),
       {},
       OperationTest::kGenTac,
       OperationTest::kConfirm,
       "01",
       false,
       RC_PCODE_LENGTH,
       0,
       false},
      {"key",
       json::array(),
       {},
       OperationTest::kGenTac,
       OperationTest::kConfirm,
       "0001",
       true,
       RC_SESSION_KEY_FORMAT,
       0,
       false},
      {"no-outacno",
       json::array(),
       {},
       "1:PCode;2:X;",
       OperationTest::kConfirm,
       "0001",
       false,
       RC_GENTAC_NO_OUTACNO,
       0,
       false},
      {"no-pcode",
       json::array(),
       {},
       "1:OutAcno;",
       OperationTest::kConfirm,
       "0001",
       false,
       RC_GENTAC_NO_PCODE,
       0,
       false},
      {"format",
       json::array(),
       {},
       "1:PCode;3:OutAcno;",
       OperationTest::kConfirm,
       "0001",
       false,
       RC_GENTAC_FORMAT,
       0,
       false},
      {"select", json::array(), Refuse("select-app", 0x6A82), OperationTest::kGenTac,
       OperationTest::kConfirm, "0001", false, RC_SELECT_MF_FAILED, 1, false},
      {"pin-cancel",
       json::array({{{"dialog", "pin"}, {"cancel", true}}}),
       {},
       OperationTest::kGenTac,
       OperationTest::kConfirm,
       "0001",
       false,
       RC_PIN_CANCELLED,
       1,
       false},
      {"pin-refused",
       json::array({{{"dialog", "pin"}, {"digits", "654321"}}, {{"dialog", "message"}}}),
       {},
       OperationTest::kGenTac,
       OperationTest::kConfirm,
       "0001",
       false,
       RC_PIN_VERIFY_FAILED,
       2,
       false,
       "晶片金融卡密碼驗證失敗             "},
      {"account", json::array({kPin}), Refuse("read-record", 0x6A83), OperationTest::kGenTac,
       OperationTest::kConfirm, "0001", false, RC_ACCOUNT_READ_FAILED, 4, false},
      {"user-data",
       json::array({kPin}),
       {},
       OperationTest::kGenTac,
       "",
       "0001",
       false,
       RC_USER_DATA_FAILED,
       4,
       true},
      {"confirm-cancel",
       json::array({kPin, {{"dialog", "confirm"}, {"cancel", true}}}),
       {},
       OperationTest::kGenTac,
       OperationTest::kConfirm,
       "0001",
       false,
       RC_CONFIRM_CANCELLED,
       4,
       true},
      {"second-pin-cancel",
       json::array({kPin, kConfirmOk, {{"dialog", "pin"}, {"cancel", true}}}),
       {},
       OperationTest::kGenTac,
       OperationTest::kConfirm,
       "0001",
       false,
       RC_PIN_CANCELLED,
       4,
       true},
      {"tac", json::array({kPin, kConfirmOk, kPin}), Refuse("tac", 0x6985), OperationTest::kGenTac,
       OperationTest::kConfirm, "0001", false, RC_TAC_FAILED, 6, true},
      {"tac-overrun", json::array({kPin, kConfirmOk, kPin}), overrun, OperationTest::kGenTac,
       OperationTest::kConfirm, "0001", false, RC_TAC_FAILED, 6, true},
      // A transaction without its TAC is no transaction: nothing of the answer is passed on.
      {"tac-empty", json::array({kPin, kConfirmOk, kPin}), TacAnswer({}), OperationTest::kGenTac,
       OperationTest::kConfirm, "0001", false, RC_TAC_FAILED, 6, true},
      {"tac-no-items", json::array({kPin, kConfirmOk, kPin}), TacAnswer({0x00, 0x02, 7, 8}),
       OperationTest::kGenTac, OperationTest::kConfirm, "0001", false, RC_TAC_FAILED, 6, true},
      {"tac-serial-only", json::array({kPin, kConfirmOk, kPin}), TacAnswer({0x04, 1, 2, 3, 4}),
       OperationTest::kGenTac, OperationTest::kConfirm, "0001", false, RC_TAC_FAILED, 6, true},
      {"tac-empty-tac", json::array({kPin, kConfirmOk, kPin}),
       TacAnswer({0x04, 1, 2, 3, 4, 0x00, 0x00}), OperationTest::kGenTac, OperationTest::kConfirm,
       "0001", false, RC_TAC_FAILED, 6, true},
      // Longer than the TAC command carries once the placeholders are replaced: refused before
      // the card sees any of it.
      {"tac-input-too-long",
       json::array({kPin, kConfirmOk, kPin}),
       {},
       "1:PCode;2:OutAcno;3:" + std::string(229, 'x') + ";",
       OperationTest::kConfirm,
       "0001",
       false,
       RC_GENTAC_FORMAT,
       5,
       true},
  };
}

// Runs one row and checks the code, how far the card traffic went, and which properties were
// already set when the operation stopped.
TEST_P(GenerateTacFailure, GivesItsCodeWithThePropertiesSetSoFar) {
  const FailureCase c = FailureCases()[static_cast<size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  StartHost(c.steps);
  // The fault has to be in place before the call, because the operation runs to its end within
  // Call.
  if (c.fault) Card(0).AddFault(*c.fault);
  json r = Call("GenerateTAC", {c.pcode, "0002", c.genTac, c.confirm, "822",
                                c.badKey ? wrappedKey.substr(1) : wrappedKey, true});
  // A failed operation is still a completed call: hresult stays 0 and the failure is told by value
  // and ErrCode.
  ASSERT_EQ(r["hresult"], 0) << r.dump();
  EXPECT_EQ(r["value"], Code(c.code)) << r.dump();
  const json& p = r["properties"];
  EXPECT_EQ(p["ErrCode"], Code(c.code));
  EXPECT_EQ(CardCommands().size(), c.commandsSent);
  // "00000" is what Issuer holds before a card has been read, so it marks the property as
  // untouched.
  EXPECT_EQ(p["Issuer"], c.accountsRead ? "82200000" : "00000");
  EXPECT_EQ(p["PCode"], c.accountsRead ? "0001" : "");
  // The source account is taken after the second PIN, so a failing TAC step leaves it set.
  EXPECT_EQ(p["OutAxno"], c.commandsSent >= 5 ? "8220001234567890" : "");
  // None of the rows may leave part of the card's answer behind, not even those where the card did
  // send a serial.
  for (const char* empty : {"TrancNo", "TAC", "TACMAC"}) EXPECT_EQ(p[empty], "") << empty;
  if (c.message) {
    auto dialogs = DialogLog();
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back()["dialog"], "message");
    EXPECT_EQ(dialogs.back()["text"], c.message);
    EXPECT_EQ(dialogs.back()["caption"], "使用者注意");
    EXPECT_EQ(dialogs.back()["icon"], "warning");
  }
  // The card and the context were closed: a direct exclusive connection gets the card.
  CardConnection probe(ReaderName(0));
  // The host process is still running here, so its exit cannot be what freed the card. A handle
  // left open by the operation would make this exclusive connection fail.
  EXPECT_EQ(probe.Result(), SCARD_S_SUCCESS);
}

// The range ends at the table's size, so a new row is run without any change here.
INSTANTIATE_TEST_SUITE_P(Rows, GenerateTacFailure,
                         ::testing::Range(0, static_cast<int>(FailureCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string n = FailureCases()[static_cast<size_t>(info.param)].name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they have to be unique, so two rows must not differ merely
                           // in '-' against '_'.
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// The text is checked against the whole 255-byte area with its placeholders in it; what the card
// must carry is the final input, after "PCode" and "OutAcno" have their values.
TEST_F(OperationTest, TheTacInputIsMeasuredWithItsFinalValues) {
  // A five-digit account makes the final input shorter than the text with its placeholders, which
  // is what separates the two measurements.
  Card(0).SetRecord(tools::BuildAccountRecord("822", {0x12}, {"12345"}));
  StartHost({kPin, kConfirmOk, kPin});
  // 5 + 7 + 240 = 252 bytes with the placeholders, 3 + 5 + 240 = 248 with their values.
  const std::string value(240, 'v');
  json r = Call("GenerateTAC", {"001", "002", "1:PCode;2:OutAcno;3:" + value + ";", kConfirm, "822",
                                wrappedKey, true});
  ASSERT_EQ(r["value"], 0) << r.dump();
  EXPECT_FALSE(r["properties"]["TAC"].get<std::string>().empty());
  const std::string input =
      "001"
      "12345" +
      value;
  // 0xF8 is 248, the input's exact length. No padding is expected here: the next multiple of 16
  // would be 256, which a single length byte cannot hold.
  EXPECT_EQ(CardCommands().back(), "00E21080F8" + ToHex(Bytes(input.begin(), input.end())) + "00");
  // Past the area the text is refused before any card command.
  Card(0).ClearLog();
  // 5 + 7 + 244 = 256 bytes with the placeholders, one more than the area holds. The script's
  // three steps are used up by now, which does not matter because the refusal comes before any
  // dialog.
  json tooLong =
      Call("GenerateTAC", {"001", "002", "1:PCode;2:OutAcno;3:" + std::string(244, 'v') + ";",
                           kConfirm, "822", wrappedKey, true});
  EXPECT_EQ(tooLong["value"], Code(RC_GENTAC_FORMAT)) << tooLong.dump();
  EXPECT_TRUE(CardCommands().empty());
}

// The fault acts on the verify command, so the PIN has already been entered when the card goes.
// The code is the same as for a wrong PIN; only the message tells the two apart.
TEST_F(OperationTest, ACardPulledDuringThePinDialogFailsVerifyWithTheSystemText) {
  StartHost({kPin, {{"dialog", "message"}}});
  tools::Fault pull;
  pull.command = *tools::CommandSelector::Parse("verify");
  pull.pull = true;
  // Limits the pull to a single verify command.
  pull.once = true;
  Card(0).AddFault(pull);
  json r = GenerateTac();
  EXPECT_EQ(r["value"], Code(RC_PIN_VERIFY_FAILED)) << r.dump();
  auto dialogs = DialogLog();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1]["dialog"], "message");
  std::string text = dialogs[1]["text"];
  EXPECT_NE(text, "晶片金融卡密碼驗證失敗             ");
  // With a shorter text, size() - 2 would wrap around and substr would throw, so the length is
  // asserted first.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << text;
  EnsureHealthy();
}

TEST_F(OperationTest, CheckCardFalseWaitsForTheCardToBeReinserted) {
  StartHost({{{"dialog", "notice"}}, kPin, kConfirmOk, kPin});
  Send("GenerateTAC", {"0001", "0002", kGenTac, kConfirm, "822", wrappedKey, false});
  json r = ReinsertUntilAnswered();
  EXPECT_EQ(r["value"], 0) << r.dump();
  // The notice logs from its own thread as it ends, which may come after the PIN dialog that
  // follows it has logged: its line is looked for by its kind, not by its place.
  auto dialogs = DialogLog();
  auto notice = std::find_if(dialogs.begin(), dialogs.end(),
                             [](const json& line) { return line["dialog"] == "notice"; });
  ASSERT_NE(notice, dialogs.end());
  EXPECT_EQ((*notice)["prompt"], "為加強網路交易安全，請您重新插入晶片金融卡");
  EXPECT_EQ((*notice)["result"], "ok");
}

// With no card in the reader the notice appears even though checkCard is true. The script cancels
// it after 300 ms, before any card command.
TEST_F(OperationTest, CancellingTheNoticeGivesReaderCancelled) {
  RemoveCard(0);
  StartHost({{{"dialog", "notice"}, {"cancel_after_ms", 300}}});
  // A first call of an operation (here one refused at once) starts the host's input reader.
  ASSERT_EQ(Call("Transact", {"01", "0002", kGenTac, kConfirm, "822", wrappedKey, false})["value"],
            Code(RC_PCODE_LENGTH));
  // Taken after the warm-up call so that the input reader is in both counts; otherwise the later
  // count would be one higher without any leaked thread.
  const int threadsBefore = host->ThreadCount();
  json r = GenerateTac(true);
  EXPECT_EQ(r["value"], Code(RC_READER_CANCELLED)) << r.dump();
  EXPECT_TRUE(CardCommands().empty());
  // The notice's thread has ended before the operation returned.
  EXPECT_EQ(host->ThreadCount(), threadsBefore);
}

}  // namespace
}  // namespace kolvane::test
