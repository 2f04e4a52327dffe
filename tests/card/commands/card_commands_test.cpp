// The five card commands through the real pcscd and the virtual card: their bytes, status words
// and the last error that tells a refusal from a failed transmission.
#include "card/card_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "kolvane-card/tac.h"
#include "platform/last_error.h"
#include "platform/settings.h"
#include "support/pcsc_test_bed.h"

namespace kolvane::card {
namespace {

using tools::Bytes;
using tools::Fault;

// The digits 123456 packed two to a byte, with the other five bytes filled with FF. The whole
// block goes out unchanged as the eight data bytes of the verify command.
const uint8_t kPin[8] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Spaces are dropped so that an expected command can be written as one unbroken run of hex digits.
std::string Hex(const Bytes& b) {
  std::string t = tools::HexText(b);
  std::erase(t, ' ');
  return t;
}

// Gives each test a card in reader 0, an open shared connection to it and an empty command log. A
// test can therefore compare the log with exactly what it sent itself.
class CardCommandsTest : public test::PcscTestBed {
 protected:
  // Each step needs the one before it: the context is established through the loaded library, and
  // the connection needs both the context and a card in the reader.
  void SetUp() override {
    PcscTestBed::SetUp();
    PutCard(0);
    ASSERT_TRUE(binding.Load(platform::DefaultPcscLibrary()));
    ASSERT_EQ(context.Establish(binding.Library()), 0u);
    Connect();
  }
  void Connect() {
    ASSERT_EQ(handle.Connect(context, ReaderName(0), SCARD_SHARE_SHARED, protocol), 0u);
    // Cleared after connecting, so that nothing logged up to this point counts towards a test's
    // own commands.
    Card(0).ClearLog();
  }
  // Closes in the reverse of the order in SetUp, while the reader and its daemon are still there.
  // The timeout tests have closed the handle by then, so closing it twice has to be harmless.
  void TearDown() override {
    handle.Close();
    context.Close();
    PcscTestBed::TearDown();
  }
  // Hex text of the logged commands in log order, so back() is the latest one.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const auto& e : Card(0).Log()) out.push_back(Hex(e.command));
    return out;
  }
  void ExpectTimedOutThenAnswering();
  void SelectAndVerify() {
    ASSERT_EQ(commands.SelectApplication().Status(), kSwSuccess);
    ASSERT_EQ(commands.VerifyPin(kPin).Status(), kSwSuccess);
  }

  WinSCardBinding binding;
  PcscContext context;
  CardHandle handle;
  DWORD protocol = 0;
  // Built from the members above it, so it must stay declared after them. This happens before
  // SetUp loads the library or connects.
  CardCommands commands{binding.Library(), handle, protocol};
};

TEST_F(CardCommandsTest, TheFiveCommandsGoOutByteForByte) {
  const ResponseApdu fci = commands.SelectApplication();
  EXPECT_EQ(fci.Status(), kSwSuccess);
  EXPECT_EQ(fci.Error(), 0u);
  EXPECT_EQ(platform::GetLastError(), 0u);
  EXPECT_EQ(commands.SelectFile(kAccountDataFile).Status(), kSwSuccess);
  const ResponseApdu record = commands.ReadAccountRecord();
  EXPECT_EQ(record.Status(), kSwSuccess);
  EXPECT_GT(record.Data().size(), 0u);
  // The card may return less than the most a record can hold, so the length is checked as a range
  // and not as one value.
  EXPECT_LE(record.Data().size(), kAccountRecordSize);
  EXPECT_EQ(commands.VerifyPin(kPin).Status(), kSwSuccess);
  const uint8_t input[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  const ResponseApdu out = commands.GenerateTac(input);
  EXPECT_EQ(out.Status(), kSwSuccess);
  // In the last command the nine input bytes 41 to 49 are followed by seven zeros, which makes 16,
  // hence the length byte 10. The eighth 00 at the end is not padding but the Le byte.
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "00A4040008A00000017295000100",
                            "00A40200021001",
                            "00B20105BB",
                            "0020001008123456FFFFFFFFFF",
                            "00E21080104142434445464748490000000000000000",
                        }));
  // The card's TAC covers exactly the padded input it received.
  // Made at its full size: g++ 12 sees the copy of a grown vector out of bounds (-Warray-bounds)
  // in release builds.
  Bytes padded(16, 0);
  std::copy(std::begin(input), std::end(input), padded.begin());
  TacResponse items = ReadTacResponse(out.Data());
  ASSERT_TRUE(items.wellFormed && items.hasSerialNumber && items.hasTac);
  EXPECT_EQ(Bytes(items.tac.begin(), items.tac.end()),
            tools::ComputeTac(Card(0).CardKey(), padded));
}

TEST_F(CardCommandsTest, TacInputPadsToEightWithLeAfterIt) {
  SelectAndVerify();
  Card(0).ClearLog();
  const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(commands.GenerateTac(eight).Status(), kSwSuccess);
  // Eight bytes already fill a block, so no padding is added: the length byte is 08 and the final
  // 00 is Le.
  EXPECT_EQ(Commands().back(), "00E2108008010203040506070800");
  // Input past what one Lc byte can carry is refused before anything is sent.
  uint8_t big[249] = {};
  // Padding rounds 249 up to 256, one more than a length byte can hold. An input of 248 is a
  // multiple of eight and would still fit.
  const ResponseApdu refused = commands.GenerateTac(big);
  EXPECT_EQ(refused.Status(), kSwNoResponse);
  EXPECT_EQ(refused.Error(), platform::kErrorInvalidParameter);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  // The log still holds only the eight-byte command from above, which shows that the refused one
  // never reached the card.
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(CardCommandsTest, ACommandThatDoesNotFitAShortApduIsRefusedBeforeItIsSent) {
  // 255 is the most one length byte can express, so this is the shortest data that cannot fit.
  const uint8_t tooLong[256] = {};
  struct Case {
    const char* name;
    CommandApdu command;
  } cases[] = {
      {.name = "data past one Lc byte", .command = {.ins = 0xE2, .data = tooLong}},
      {.name = "more response data than the area holds",
       .command = {.ins = 0xB2, .responseCapacity = kResponseAreaSize + 1}},
  };
  for (const auto& c : cases) {
    // Calls Transmit directly, because the limits are checked there for a command of any make, not
    // just for those the named methods build.
    const ResponseApdu response = commands.Transmit(c.command);
    EXPECT_EQ(response.Status(), kSwNoResponse) << c.name;
    EXPECT_EQ(response.Error(), platform::kErrorInvalidParameter) << c.name;
    EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter) << c.name;
  }
  EXPECT_TRUE(Commands().empty());
}

TEST_F(CardCommandsTest, ARefusalIsAPlainFailureWithLastErrorZero) {
  struct Case {
    const char* command;
    uint16_t status;
    ResponseApdu (*send)(const CardCommands&);
  } cases[] = {
      {.command = "select-app",
       .status = 0x6283,
       .send = [](const CardCommands& c) { return c.SelectApplication(); }},
      {.command = "verify",
       .status = 0x63C2,
       .send = [](const CardCommands& c) { return c.VerifyPin(kPin); }},
      {.command = "select-ef",
       .status = 0x6A82,
       .send = [](const CardCommands& c) { return c.SelectFile(kAccountDataFile); }},
  };
  for (const auto& c : cases) {
    // Drops the fault of the previous row, so that each row runs with its own fault alone.
    Card(0).ClearFaults();
    Fault f;
    f.command = *tools::CommandSelector::Parse(c.command);
    f.status = c.status;
    Card(0).AddFault(f);
    const ResponseApdu response = c.send(commands);
    EXPECT_EQ(response.Status(), c.status) << c.command;
    // 6283 belongs to the warning class of status words, yet it counts as a failure here just like
    // the 63 and 6A codes.
    EXPECT_FALSE(response.Succeeded()) << c.command;
    EXPECT_EQ(response.Error(), 0u) << c.command;
    EXPECT_EQ(platform::GetLastError(), 0u) << c.command;
  }
}

TEST_F(CardCommandsTest, ARemovedCardGivesStatusZeroAndThePcscCode) {
  RemoveCard(0);
  const ResponseApdu response = commands.SelectApplication();
  EXPECT_EQ(response.Status(), kSwNoResponse);
  const uint32_t error = platform::GetLastError();
  EXPECT_EQ(response.Error(), error);
  // Which code comes back depends on how the removal is noticed, so any of these three is
  // accepted.
  EXPECT_TRUE(error == 0x80100069u /* SCARD_W_REMOVED_CARD */ ||
              error == 0x80100068u /* SCARD_W_RESET_CARD */ ||
              error == 0x8010000Cu /* SCARD_E_NO_SMARTCARD */)
      << std::hex << error;
}

TEST_F(CardCommandsTest, ACardPulledDuringACommandIsATransmissionFailure) {
  Fault f;
  f.command = *tools::CommandSelector::Parse("select-app");
  // Here the card is still present when the command is sent and goes away during it, unlike the
  // test above, where it is gone beforehand.
  f.pull = true;
  Card(0).AddFault(f);
  const ResponseApdu response = commands.SelectApplication();
  EXPECT_EQ(response.Status(), kSwNoResponse);
  EXPECT_TRUE(response.Data().empty());
  EXPECT_NE(response.Error(), 0u);
  EXPECT_EQ(platform::GetLastError(), response.Error());
}

TEST_F(CardCommandsTest, ResponseDataWhereNoneFitsIsTheInsufficientBufferCode) {
  Fault f;
  f.command = *tools::CommandSelector::Parse("verify");
  // Three data bytes and the two status bytes make five, but verify expects no data and leaves
  // room for the status word alone.
  f.data = Bytes{0x01, 0x02, 0x03};
  Card(0).AddFault(f);
  EXPECT_EQ(commands.VerifyPin(kPin).Status(), kSwNoResponse);
  EXPECT_EQ(platform::GetLastError(), 0x80100008u);  // SCARD_E_INSUFFICIENT_BUFFER
}

TEST_F(CardCommandsTest, AReplyWithoutBothStatusBytesIsNotTransacted) {
  Fault f;
  f.command = *tools::CommandSelector::Parse("select-app");
  // One byte is half a status word, so there is no status to report and the byte must not be
  // passed on as data either.
  f.cutTo = 1;
  Card(0).AddFault(f);
  const ResponseApdu response = commands.SelectApplication();
  EXPECT_EQ(response.Status(), kSwNoResponse);
  EXPECT_TRUE(response.Data().empty());
  EXPECT_NE(platform::GetLastError(), 0u);
}

// A card that takes a command and never answers: a timed-out transmission, after which the
// connection and context close and, the card back, a new connection answers.
void CardCommandsTest::ExpectTimedOutThenAnswering() {
  Fault silent;
  silent.command = *tools::CommandSelector::Parse("select-app");
  silent.cutTo = 0;  // the card takes the command and never answers
  Card(0).AddFault(silent);
  // Uses the fixture's connection but with a bound of 500 ms, which keeps the wait for the silent
  // card short.
  CardCommands bounded(binding.Library(), handle, protocol, std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  const ResponseApdu timedOut = bounded.SelectApplication();
  EXPECT_EQ(timedOut.Status(), kSwNoResponse);
  EXPECT_EQ(timedOut.Error(), kScardTimeout);
  EXPECT_EQ(platform::GetLastError(), kScardTimeout);
  // Closing the connection and the context does not wait for the command that never ended.
  handle.Close();
  context.Close();
  // The time covers the timed-out command and both closes. The limit is far above the 500 ms bound
  // because it is meant to catch a hang, not to measure speed.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(handle.IsOpen());
  // The card answers again once it is back, on a new context.
  Card(0).ClearFaults();
  // The fault is cleared before the card returns; otherwise the new connection's select would go
  // unanswered too.
  Card(0).Reconnect();
  EnsureHealthy();
  ASSERT_EQ(context.Establish(binding.Library()), 0u);
  DWORD fresh = 0;
  CardHandle again;
  std::string reader = ReaderName(0);
  // The reader may need a moment to report the card, so connecting is tried up to 50 times, 100 ms
  // apart, or about five seconds of waiting. The loop also ends when the tries run out, which is
  // why IsOpen is checked after it.
  for (int i = 0; i < 50 && again.Connect(context, reader, SCARD_SHARE_SHARED, fresh) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(again.IsOpen());
  EXPECT_EQ(CardCommands(binding.Library(), again, fresh).SelectApplication().Status(), kSwSuccess);
}

TEST_F(CardCommandsTest, ACardThatStopsAnsweringIsATimedOutTransmission) {
  ExpectTimedOutThenAnswering();
}

// As the host runs its commands: on the worker, which the silent card costs its thread.
TEST_F(CardCommandsTest, ACardThatStopsAnsweringOnTheWorkerIsATimedOutTransmission) {
  // Held in a local until the test ends, so the timed-out command and the later successful one
  // both run with the worker in place.
  CommandWorkerHold worker = HoldCommandWorker();
  ASSERT_TRUE(worker);
  StartCommandWorker(*worker);
  ExpectTimedOutThenAnswering();
}

TEST_F(CardCommandsTest, CommandsWithoutAConnectionFailWithThePcscCode) {
  // Connect is never called on this handle. The library is loaded, so the connection is the only
  // thing lacking.
  CardHandle none;
  CardCommands unconnected(binding.Library(), none, protocol);
  EXPECT_EQ(unconnected.SelectApplication().Status(), kSwNoResponse);
  EXPECT_EQ(platform::GetLastError(), 0x80100003u);  // SCARD_E_INVALID_HANDLE
}

// The TAC response reader, on the bytes that arrived only.
TEST(TacResponseReader, StaysWithinTheReceivedBytes) {
  // A response is a length byte and the serial number, then a 00 byte, then a length byte and the
  // TAC. In 04 1 2 3 4 00 02 7 8 EE the serial is 1 2 3 4, the TAC is 7 8 and the trailing EE is
  // ignored. A response may stop early, and a first length of zero ends the reading, so 00 05 1 2
  // 3 is well formed with no items. A length that claims more than arrived is malformed: C8 claims
  // 200 bytes where four follow.
  struct Case {
    Bytes response;
    bool wellFormed;
    Bytes serial = {};
    Bytes tac = {};
  } cases[] = {
      {.response = {}, .wellFormed = true},
      {.response = {0x00, 0x05, 1, 2, 3}, .wellFormed = true},
      {.response = {0x02, 'A', 'B'}, .wellFormed = true, .serial = {'A', 'B'}},
      {.response = {0x02, 'A', 'B', 0x00}, .wellFormed = true, .serial = {'A', 'B'}},
      {.response = {0x02, 'A', 'B', 0x00, 0x00, 9}, .wellFormed = true, .serial = {'A', 'B'}},
      {.response = {0x04, 1, 2, 3, 4, 0x00, 0x02, 7, 8, 0xEE},
       .wellFormed = true,
       .serial = {1, 2, 3, 4},
       .tac = {7, 8}},
      {.response = {0xC8, 1, 2, 3, 4}, .wellFormed = false},
      {.response = {0x01, 1, 0x00, 0x05, 7}, .wellFormed = false, .serial = {1}},
  };
  for (const auto& c : cases) {
    // A copy of exactly the received size, so reading past it is caught by the sanitizers.
    std::vector<uint8_t> exact(c.response);
    TacResponse r = ReadTacResponse(exact);
    EXPECT_EQ(r.wellFormed, c.wellFormed) << Hex(c.response);
    // For a malformed response the flag is the whole result under test; the items are compared
    // only when it is well formed.
    if (!c.wellFormed) continue;
    // An item that is absent compares equal to the empty default of its row.
    EXPECT_EQ(Bytes(r.serialNumber.begin(), r.serialNumber.end()), c.serial) << Hex(c.response);
    EXPECT_EQ(Bytes(r.tac.begin(), r.tac.end()), c.tac) << Hex(c.response);
  }
}

}  // namespace
}  // namespace kolvane::card
