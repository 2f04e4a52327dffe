// The five card commands through the real pcscd and the virtual card: their bytes, status words
// and the last error that tells a refusal from a failed transmission.
#include "card/card_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kolvane-card/tac.h"
#include "platform/last_error.h"
#include "platform/settings.h"
#include "support/pcsc_test_bed.h"

namespace kolvane::card {
namespace {

using tools::Bytes;
using tools::Fault;

std::string Hex(const Bytes& b) {
  std::string t = tools::HexText(b);
  std::erase(t, ' ');
  return t;
}

class CardCommandsTest : public test::PcscTestBed {
 protected:
  void SetUp() override {
    PcscTestBed::SetUp();
    PutCard(0);
    ASSERT_TRUE(binding.Load(platform::DefaultPcscLibrary()));
    ASSERT_EQ(context.Establish(binding.Library()), 0u);
    Connect();
  }
  void Connect() {
    ASSERT_EQ(handle.Connect(context, ReaderName(0), SCARD_SHARE_SHARED, protocol), 0u);
    Card(0).ClearLog();
  }
  void TearDown() override {
    handle.Close();
    context.Close();
    PcscTestBed::TearDown();
  }
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    for (const auto& e : Card(0).Log()) out.push_back(Hex(e.command));
    return out;
  }
  void SelectAndVerify() {
    ASSERT_EQ(commands.SelectApplication(nullptr, nullptr), kSwSuccess);
    const uint8_t pin[8] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(commands.VerifyPin(pin), kSwSuccess);
  }

  WinSCardBinding binding;
  PcscContext context;
  CardHandle handle;
  DWORD protocol = 0;
  CardCommands commands{binding.Library(), handle, protocol};
};

TEST_F(CardCommandsTest, TheFiveCommandsGoOutByteForByte) {
  uint8_t fci[255] = {};
  uint32_t fciLength = 0;
  EXPECT_EQ(commands.SelectApplication(fci, &fciLength), kSwSuccess);
  EXPECT_EQ(platform::GetLastError(), 0u);
  uint8_t ef[20] = {};
  EXPECT_EQ(commands.SelectFile(kAccountDataFile, ef), kSwSuccess);
  uint8_t record[kAccountRecordSize] = {};
  uint32_t recordLength = 0;
  EXPECT_EQ(commands.ReadAccountRecord(record, &recordLength), kSwSuccess);
  EXPECT_GT(recordLength, 0u);
  const uint8_t pin[8] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(commands.VerifyPin(pin), kSwSuccess);
  const uint8_t input[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  uint8_t out[255] = {};
  uint32_t outLength = sizeof(out);
  EXPECT_EQ(commands.GenerateTacApdu(input, sizeof(input), out, &outLength), kSwSuccess);
  EXPECT_EQ(Commands(), (std::vector<std::string>{
                            "00A4040008A00000017295000100",
                            "00A40200021001",
                            "00B20105BB",
                            "0020001008123456FFFFFFFFFF",
                            "00E21080104142434445464748490000000000000000",
                        }));
  // The card's TAC covers exactly the padded input it received.
  Bytes padded(input, input + sizeof(input));
  padded.resize(16, 0);
  TacResponse items = ReadTacResponse({out, outLength});
  ASSERT_TRUE(items.wellFormed && items.hasSerialNumber && items.hasTac);
  EXPECT_EQ(Bytes(items.tac.begin(), items.tac.end()),
            tools::ComputeTac(Card(0).CardKey(), padded));
}

TEST_F(CardCommandsTest, TacInputPadsToEightWithLeAfterIt) {
  SelectAndVerify();
  Card(0).ClearLog();
  const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t out[255];
  uint32_t outLength = sizeof(out);
  EXPECT_EQ(commands.GenerateTacApdu(eight, 8, out, &outLength), kSwSuccess);
  EXPECT_EQ(Commands().back(), "00E2108008010203040506070800");
  // Input past what one Lc byte can carry is refused before anything is sent.
  uint8_t big[249] = {};
  EXPECT_EQ(commands.GenerateTacApdu(big, sizeof(big), out, &outLength), kSwNoResponse);
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(CardCommandsTest, ARefusalIsAPlainFailureWithLastErrorZero) {
  struct Case {
    const char* command;
    uint16_t status;
  } cases[] = {{"select-app", 0x6283}, {"verify", 0x63C2}, {"select-ef", 0x6A82}};
  for (const auto& c : cases) {
    Card(0).ClearFaults();
    Fault f;
    f.command = *tools::CommandSelector::Parse(c.command);
    f.status = c.status;
    Card(0).AddFault(f);
    const uint8_t pin[8] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t buf[20] = {};
    StatusWord sw =
        std::string(c.command) == "select-app" ? commands.SelectApplication(buf, nullptr)
        : std::string(c.command) == "verify"   ? commands.VerifyPin(pin)
                                               : commands.SelectFile(kAccountDataFile, buf);
    EXPECT_EQ(sw, c.status) << c.command;
    EXPECT_EQ(platform::GetLastError(), 0u) << c.command;
  }
}

TEST_F(CardCommandsTest, ARemovedCardGivesStatusZeroAndThePcscCode) {
  RemoveCard(0);
  EXPECT_EQ(commands.SelectApplication(nullptr, nullptr), kSwNoResponse);
  const uint32_t error = platform::GetLastError();
  EXPECT_TRUE(error == 0x80100069u /* SCARD_W_REMOVED_CARD */ ||
              error == 0x80100068u /* SCARD_W_RESET_CARD */ ||
              error == 0x8010000Cu /* SCARD_E_NO_SMARTCARD */)
      << std::hex << error;
}

TEST_F(CardCommandsTest, ACardPulledDuringACommandIsATransmissionFailure) {
  Fault f;
  f.command = *tools::CommandSelector::Parse("select-app");
  f.pull = true;
  Card(0).AddFault(f);
  EXPECT_EQ(commands.SelectApplication(nullptr, nullptr), kSwNoResponse);
  EXPECT_NE(platform::GetLastError(), 0u);
}

TEST_F(CardCommandsTest, ResponseDataWhereNoneFitsIsTheInsufficientBufferCode) {
  Fault f;
  f.command = *tools::CommandSelector::Parse("verify");
  f.data = Bytes{0x01, 0x02, 0x03};
  Card(0).AddFault(f);
  const uint8_t pin[8] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(commands.VerifyPin(pin), kSwNoResponse);
  EXPECT_EQ(platform::GetLastError(), 0x80100008u);  // SCARD_E_INSUFFICIENT_BUFFER
}

TEST_F(CardCommandsTest, AReplyWithoutBothStatusBytesIsNotTransacted) {
  Fault f;
  f.command = *tools::CommandSelector::Parse("select-app");
  f.cutTo = 1;
  Card(0).AddFault(f);
  EXPECT_EQ(commands.SelectApplication(nullptr, nullptr), kSwNoResponse);
  EXPECT_NE(platform::GetLastError(), 0u);
}

TEST_F(CardCommandsTest, ACardThatStopsAnsweringIsATimedOutTransmission) {
  Fault silent;
  silent.command = *tools::CommandSelector::Parse("select-app");
  silent.cutTo = 0;  // the card takes the command and never answers
  Card(0).AddFault(silent);
  CardCommands bounded(binding.Library(), handle, protocol, std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(bounded.SelectApplication(nullptr, nullptr), kSwNoResponse);
  EXPECT_EQ(platform::GetLastError(), kScardTimeout);
  // Closing the connection and the context does not wait for the command that never ended.
  handle.Close();
  context.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(handle.IsOpen());
  // The card answers again once it is back, on a new context.
  Card(0).ClearFaults();
  Card(0).Reconnect();
  EnsureHealthy();
  ASSERT_EQ(context.Establish(binding.Library()), 0u);
  DWORD fresh = 0;
  CardHandle again;
  std::string reader = ReaderName(0);
  for (int i = 0; i < 50 && again.Connect(context, reader, SCARD_SHARE_SHARED, fresh) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(again.IsOpen());
  EXPECT_EQ(CardCommands(binding.Library(), again, fresh).SelectApplication(nullptr, nullptr),
            kSwSuccess);
}

TEST_F(CardCommandsTest, CommandsWithoutAConnectionFailWithThePcscCode) {
  CardHandle none;
  CardCommands unconnected(binding.Library(), none, protocol);
  EXPECT_EQ(unconnected.SelectApplication(nullptr, nullptr), kSwNoResponse);
  EXPECT_EQ(platform::GetLastError(), 0x80100003u);  // SCARD_E_INVALID_HANDLE
}

// The TAC response reader, on the bytes that arrived only.
TEST(TacResponseReader, StaysWithinTheReceivedBytes) {
  struct Case {
    Bytes response;
    bool wellFormed;
    Bytes serial;
    Bytes tac;
  } cases[] = {
      {{}, true, {}, {}},
      {{0x00, 0x05, 1, 2, 3}, true, {}, {}},
      {{0x02, 'A', 'B'}, true, {'A', 'B'}, {}},
      {{0x02, 'A', 'B', 0x00}, true, {'A', 'B'}, {}},
      {{0x02, 'A', 'B', 0x00, 0x00, 9}, true, {'A', 'B'}, {}},
      {{0x04, 1, 2, 3, 4, 0x00, 0x02, 7, 8, 0xEE}, true, {1, 2, 3, 4}, {7, 8}},
      {{0xC8, 1, 2, 3, 4}, false, {}, {}},
      {{0x01, 1, 0x00, 0x05, 7}, false, {1}, {}},
  };
  for (const auto& c : cases) {
    // A copy of exactly the received size, so reading past it is caught by the sanitizers.
    std::vector<uint8_t> exact(c.response);
    TacResponse r = ReadTacResponse(exact);
    EXPECT_EQ(r.wellFormed, c.wellFormed) << Hex(c.response);
    if (!c.wellFormed) continue;
    EXPECT_EQ(Bytes(r.serialNumber.begin(), r.serialNumber.end()), c.serial) << Hex(c.response);
    EXPECT_EQ(Bytes(r.tac.begin(), r.tac.end()), c.tac) << Hex(c.response);
  }
}

}  // namespace
}  // namespace kolvane::card
