// The virtual card as the component will meet it: through the real pcscd and vpcd.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kolvane-card/account_record.h"
#include "kolvane-card/card_applet.h"
#include "kolvane-card/tac.h"
#include "support/card_connection.h"
#include "support/pcsc_test_bed.h"

namespace kolvane::test {
namespace {

using tools::Bytes;
using tools::Fault;

// Class, instruction, P1, P2, then the length 08 and the eight bytes of the application's
// identifier. The last 00 is the expected length.
const Bytes kSelectApp = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00,
                          0x00, 0x01, 0x72, 0x95, 0x00, 0x01, 0x00};
// Selects by file identifier: the two data bytes are 10 01.
const Bytes kSelectEf = {0x00, 0xA4, 0x02, 0x00, 0x02, 0x10, 0x01};
const Bytes kReadRecord = {0x00, 0xB2, 0x01, 0x05, 0xBB};

// Preallocated, not grown: GCC 12 reports false array bounds on inserts into short vectors.
Bytes Concat(const Bytes& a, const Bytes& b, const Bytes& c = {}) {
  Bytes out(a.size() + b.size() + c.size());
  auto end = std::copy(a.begin(), a.end(), out.begin());
  end = std::copy(b.begin(), b.end(), end);
  std::copy(c.begin(), c.end(), end);
  return out;
}

// The length byte is fixed at 08, so the PIN block has to be eight bytes whatever the number of
// digits.
Bytes Verify(const std::string& pin) {
  return Concat({0x00, 0x20, 0x00, 0x10, 0x08}, tools::PinBlock(pin));
}

// The length is a single byte, so the input may have at most 255 bytes. The trailing 00 asks for
// response data.
Bytes Tac(const Bytes& input) {
  return Concat({0x00, 0xE2, 0x10, 0x80, static_cast<uint8_t>(input.size())}, input, {0x00});
}

// The high byte goes first, as on the wire: 0x6A82 becomes 6A 82.
Bytes Sw(uint16_t sw) { return {static_cast<uint8_t>(sw >> 8), static_cast<uint8_t>(sw)}; }

Bytes WithSw(const Bytes& data, uint16_t sw) { return Concat(data, Sw(sw)); }

// The parse result is dereferenced unchecked, so `command` has to be a name or a hex instruction
// byte that the parser accepts. The caller then sets what the fault does.
Fault MakeFault(const char* command) {
  Fault fault;
  fault.command = *tools::CommandSelector::Parse(command);
  return fault;
}

class VirtualCardTest : public PcscTestBed {
 protected:
  // Sends each command and expects its exact response.
  void ExpectExchanges(CardConnection& card, const std::vector<std::pair<Bytes, Bytes>>& steps) {
    for (const auto& [command, expected] : steps) {
      Bytes response;
      // A failed transmission stops the remaining steps, but returns only from this helper. A
      // wrong response is reported and the steps go on.
      ASSERT_EQ(card.Transmit(command, response), SCARD_S_SUCCESS) << tools::HexText(command);
      // Compared as hex text so that a mismatch prints as readable bytes.
      EXPECT_EQ(tools::HexText(response), tools::HexText(expected)) << tools::HexText(command);
    }
  }
};

TEST_F(VirtualCardTest, AnswersTheFiveCommandsLikeTheCard) {
  tools::VirtualCardConfig config;
  config.profile.pin = "24681357";
  Bytes record = tools::BuildAccountRecord("822", {0xAB}, {"0123456789012345"});
  config.profile.record = record;
  tools::VirtualCard& card = PutCard(0, true, config);
  CardConnection connection(ReaderName(0));
  ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);

  // 9 bytes of input: what a component sends after padding to 16.
  Bytes input = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0, 0, 0, 0};
  // The order matters: the file can be selected only within the application, the record read only
  // from a selected file, and the TAC below needs the verified PIN.
  ExpectExchanges(connection, {{kSelectApp, Sw(0x9000)},
                               {kSelectEf, Sw(0x9000)},
                               {kReadRecord, WithSw(record, 0x9000)},
                               {Verify("24681357"), Sw(0x9000)}});
  Bytes response;
  ASSERT_EQ(connection.Transmit(Tac(input), response), SCARD_S_SUCCESS);
  // The expected TAC is computed with the key of this very card, so the test needs no key of its
  // own.
  Bytes tac = tools::ComputeTac(card.CardKey(), input);
  // The response is 21 bytes: 8 and the eight digits of the serial number, 00 and 8, the eight TAC
  // bytes, then the status word. So the digits are at 1 to 8 and the TAC at 11 to 18, the ranges
  // that the second TAC is checked by below.
  Bytes expected = Concat({8, '0', '0', '0', '0', '0', '0', '0', '1', 0x00, 8}, tac);
  EXPECT_EQ(tools::HexText(response), tools::HexText(WithSw(expected, 0x9000)));

  // The next TAC has the next serial number and a TAC of its own input.
  Bytes other(8, 0x42);
  ASSERT_EQ(connection.Transmit(Tac(other), response), SCARD_S_SUCCESS);
  EXPECT_EQ(std::string(response.begin() + 1, response.begin() + 9), "00000002");
  EXPECT_EQ(Bytes(response.begin() + 11, response.begin() + 19),
            tools::ComputeTac(card.CardKey(), other));

  std::vector<tools::LogEntry> log = card.Log();
  // Four exchanges and two TACs. Connecting adds no entry, so the indexes below count the test's
  // own commands from 0.
  ASSERT_EQ(log.size(), 6u);
  // The entry itself keeps the whole command, PIN included. The masking happens in Text(true), and
  // only for the command that carries a PIN: entry 0 comes out in full.
  EXPECT_EQ(log[3].command, Verify("24681357"));
  EXPECT_EQ(log[3].Text(true), "00 20 00 10 08 **** -> 90 00");
  EXPECT_EQ(log[0].Text(true), tools::HexText(kSelectApp) + " -> 90 00");
}

// The last digit of 63Cx is the number of tries left. From three, a wrong PIN leaves 2, the right
// one restores 3, and three wrong ones in a row then give 2, 1 and 0. After that even the right
// PIN gets 6983. The steps share one card and depend on their order.
TEST_F(VirtualCardTest, RefusesCommandsOutOfOrderAndCountsPinTries) {
  PutCard(0);
  CardConnection connection(ReaderName(0));
  ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
  ExpectExchanges(connection, {
                                  {kSelectEf, Sw(0x6A82)},         // no application yet
                                  {kReadRecord, Sw(0x6986)},       // no file selected
                                  {Verify("123456"), Sw(0x6985)},  // no application yet
                                  {Tac(Bytes(8, 0)), Sw(0x6982)},  // no PIN verified
                                  {{0x80, 0xA4, 0x04, 0x00}, Sw(0x6E00)},
                                  {{0x00, 0xCA, 0x00, 0x00, 0x00}, Sw(0x6D00)},
                                  {kSelectApp, Sw(0x9000)},
                                  {Verify("654321"), Sw(0x63C2)},
                                  {Verify("123456"), Sw(0x9000)},  // resets the counter
                                  {Verify("1234567"), Sw(0x63C2)},
                                  {Tac(Bytes(8, 0)), Sw(0x6982)},  // a wrong PIN undoes it
                                  {Verify("111111"), Sw(0x63C1)},
                                  {Verify("222222"), Sw(0x63C0)},
                                  {Verify("123456"), Sw(0x6983)},  // blocked for good
                              });
}

TEST_F(VirtualCardTest, RemovalAndInsertionAreSeenAndClearTheCardState) {
  PutCard(1);
  {
    CardConnection connection(ReaderName(1));
    ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
    // Builds up the state that has to be gone after reinsertion: a selected application and a
    // verified PIN.
    ExpectExchanges(connection, {{kSelectApp, Sw(0x9000)}, {Verify("123456"), Sw(0x9000)}});
    RemoveCard(1);
    Bytes response;
    // The old handle must not work on once the card is gone. Which error it gets is left open.
    EXPECT_NE(connection.Transmit(kSelectEf, response), SCARD_S_SUCCESS);
  }
  CardConnection absent(ReaderName(1));
  EXPECT_EQ(absent.Result(), SCARD_E_NO_SMARTCARD);
  InsertCard(1);
  CardConnection connection(ReaderName(1));
  ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
  // These are the answers of a card fresh from power-up: no application selected and no PIN
  // verified.
  ExpectExchanges(connection, {{kSelectEf, Sw(0x6A82)}, {Tac(Bytes(8, 0)), Sw(0x6982)}});
}

TEST_F(VirtualCardTest, InjectedFaultsReachTheReader) {
  tools::VirtualCard& card = PutCard(0);
  CardConnection connection(ReaderName(0));
  ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);

  Fault refuse = MakeFault("select-app");
  refuse.status = 0x6283;
  // Used up by the first select, so the second one in the list below succeeds. The TAC and read
  // faults lack this and stay until ClearFaults().
  refuse.once = true;
  card.AddFault(refuse);
  Fault shortTac = MakeFault("tac");
  // No status is set, so the card's own 90 00 follows the data. The first byte claims 200 bytes
  // where four follow.
  shortTac.data = Bytes{200, '1', '2', '3', '4'};  // L1 runs past the data
  card.AddFault(shortTac);
  Fault cut = MakeFault("B2");
  // The cut counts from the start of the whole response, so one byte of the record arrives and the
  // status word is lost as well.
  cut.cutTo = 1;
  card.AddFault(cut);
  ExpectExchanges(connection, {{kSelectApp, Sw(0x6283)},
                               {kSelectApp, Sw(0x9000)},
                               {Verify("123456"), Sw(0x9000)},
                               {Tac(Bytes(8, 0)), Bytes{200, '1', '2', '3', '4', 0x90, 0x00}},
                               {kSelectEf, Sw(0x9000)},
                               {kReadRecord, Bytes{0x01}}});

  // Data where none is due overflow a receive buffer sized for the status word alone.
  Fault extra = MakeFault("verify");
  extra.data = Bytes{0x01, 0x02, 0x03};
  card.AddFault(extra);
  Bytes response;
  // Three bytes of data and two of status make five, against room for two.
  EXPECT_EQ(connection.Transmit(Verify("123456"), response, 2), SCARD_E_INSUFFICIENT_BUFFER);

  // The card was not reset, so the application is still selected and only the file is selected
  // anew before the whole record is read.
  card.ClearFaults();
  ExpectExchanges(connection, {{kSelectEf, Sw(0x9000)},
                               {kReadRecord, WithSw(tools::DefaultAccountRecord(), 0x9000)}});
}

TEST_F(VirtualCardTest, CardPulledDuringACommandIsGoneUntilReinserted) {
  tools::VirtualCard& card = PutCard(0);
  Fault pull = MakeFault("verify");
  pull.pull = true;
  // Lets the same PIN command succeed after the card is back in.
  pull.once = true;
  card.AddFault(pull);
  {
    CardConnection connection(ReaderName(0));
    ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
    ExpectExchanges(connection, {{kSelectApp, Sw(0x9000)}});
    // vpcd reads the closed connection as an empty answer: no status word arrives.
    Bytes response;
    LONG rv = connection.Transmit(Verify("123456"), response);
    // Both outcomes are accepted: an error from the call, or a success with too few bytes to hold
    // a status word.
    EXPECT_TRUE(rv != SCARD_S_SUCCESS || response.size() < 2) << tools::HexText(response);
    EXPECT_FALSE(card.IsInserted());
    EXPECT_TRUE(Pcscd().WaitForCard(ReaderName(0), false));
    EXPECT_NE(connection.Transmit(kSelectApp, response), SCARD_S_SUCCESS);
    // The last entry shows that a command reached the card and got no answer at all, which the log
    // keeps apart from an answer.
    EXPECT_FALSE(card.Log().back().response.has_value());
  }
  InsertCard(0);
  CardConnection connection(ReaderName(0));
  ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
  ExpectExchanges(connection, {{kSelectApp, Sw(0x9000)}, {Verify("123456"), Sw(0x9000)}});
}

TEST_F(VirtualCardTest, RestartedPcscdFindsBothCardsAgain) {
  PutCard(0);
  // Put in as removed: after the restart the reader has to show it absent first, and then see it
  // inserted.
  PutCard(1, false);
  Pcscd().Restart();
  EnsureHealthy();
  EXPECT_TRUE(Pcscd().WaitForCard(ReaderName(1), false));
  InsertCard(1);
  for (int reader = 0; reader < 2; ++reader) {
    CardConnection connection(ReaderName(reader));
    ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS) << reader;
    ExpectExchanges(connection, {{kSelectApp, Sw(0x9000)}});
  }
}

TEST_F(VirtualCardTest, ReaderIsUsableAgainAfterAContextWasDroppedOnAVanishedCard) {
  PutCard(0);
  SCARDCONTEXT context = 0;
  SCARDHANDLE handle = 0;
  DWORD protocol = 0;
  ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context), SCARD_S_SUCCESS);
  // The plain PC/SC calls are used so that the context can be released without a disconnect before
  // it.
  ASSERT_EQ(SCardConnect(context, ReaderName(0).c_str(), SCARD_SHARE_EXCLUSIVE,
                         SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol),
            SCARD_S_SUCCESS);
  // Released with the handle still open, before pcscd noticed the card go: this can leave vpcd
  // blind to the card's return.
  Card(0).Remove();
  // The handle is not used again after this, because releasing the context invalidates it.
  SCardReleaseContext(context);
  InsertCard(0);
  CardConnection connection(ReaderName(0));
  ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
  ExpectExchanges(connection, {{kSelectApp, Sw(0x9000)}});
}

}  // namespace
}  // namespace kolvane::test
