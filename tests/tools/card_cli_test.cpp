// The command-line card: options, controls on stdin and its written log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kolvane-card/card_commands.h"
#include "support/card_connection.h"
#include "support/pcsc_test_bed.h"

// POSIX leaves this declaration to the program. Through it the child gets this process's
// environment.
extern char** environ;

namespace kolvane::test {
namespace {

// kolvane-card as a child process with its stdin on a pipe.
class CardProcess {
 public:
  explicit CardProcess(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The child must not hold the write end of its own stdin, or it would never see the EOF that
    // CloseStdin() is meant to give.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The program's name goes in before any pointer is taken: inserting moves the strings, and
    // argv points into their buffers.
    args.insert(args.begin(), KOLVANE_CARD_EXE);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawn returns its error number instead of setting errno, and takes the path as it is,
    // without searching PATH.
    int rc = posix_spawn(&m_pid, KOLVANE_CARD_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    m_stdin = fds[1];
    if (rc != 0) throw std::runtime_error("cannot start kolvane-card");
  }
  // A test that stops early at a failed ASSERT leaves the program running, so it is killed and
  // reaped here. After ExitCode() m_pid is -1 and nothing is signalled.
  ~CardProcess() {
    CloseStdin();
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  // Each control needs its own newline in `lines`. A failed ASSERT only leaves this function: the
  // test is marked failed, but its body goes on.
  void Send(const std::string& lines) {
    ASSERT_EQ(::write(m_stdin, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }
  void CloseStdin() {
    if (m_stdin >= 0) ::close(m_stdin);
    m_stdin = -1;
  }
  // Blocks until the program ends.
  int ExitCode() {
    // Does not close stdin, so a program that runs until EOF needs CloseStdin() first, or this
    // waits forever.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // The pid is reaped and may be given to another process, so the destructor must not kill it.
    m_pid = -1;
    // Death by a signal gives -1, which no real exit code (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
};

TEST(CardCliTest, RejectsBadUsageWithExitCode2) {
  // From "--bogus" on, the port is a valid one, so the refusal has to come from the option after
  // it. 70000 is above 65535, the highest port.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--port"},
      {"--port", "0"},
      {"--port", "70000"},
      {"--port", "x1"},
      {"--port", "1", "--bogus"},
      {"--port", "1", "--record", "0G"},
      {"--port", "1", "--pin", "12a4"},
      {"--port", "1", "--card-key", "0011"},
      {"--port", "1", "--tries", "0"},
  };
  for (const auto& args : cases) {
    CardProcess card(args);
    // Stdin is still open here, so the program has to end because of its arguments, not because of
    // an EOF.
    EXPECT_EQ(card.ExitCode(), 2) << ::testing::PrintToString(args);
  }
  CardProcess help({"--help"});
  EXPECT_EQ(help.ExitCode(), 0);
}

// Calls RunCardCommand() in this process on a card outside the reader, so it runs without a pcscd.
TEST(CardCliTest, ControlLinesAreCheckedBeforeTheyTakeEffect) {
  tools::VirtualCardConfig config;
  config.inserted = false;
  tools::VirtualCard card(config);
  struct Case {
    const char* line;
    tools::CommandOutcome outcome;
  };
  // The refused lines each differ from a good form in one thing: "63C" and "C83" have an odd
  // number of hex digits, "vrfy" is no known command name, and "remove now" has a word too many.
  // An empty line is accepted and does nothing.
  const Case cases[] = {
      {.line = "", .outcome = tools::CommandOutcome::kDone},
      {.line = "fault verify 63C1 once", .outcome = tools::CommandOutcome::kDone},
      {.line = "fault A4 6A82", .outcome = tools::CommandOutcome::kDone},
      {.line = "data tac C8313233 once", .outcome = tools::CommandOutcome::kDone},
      {.line = "cut read-record 1", .outcome = tools::CommandOutcome::kDone},
      {.line = "pull-on tac", .outcome = tools::CommandOutcome::kDone},
      {.line = "clear", .outcome = tools::CommandOutcome::kDone},
      {.line = "quit", .outcome = tools::CommandOutcome::kQuit},
      {.line = "fault verify 63C", .outcome = tools::CommandOutcome::kError},
      {.line = "fault verify 63C1 twice", .outcome = tools::CommandOutcome::kError},
      {.line = "fault vrfy 63C1", .outcome = tools::CommandOutcome::kError},
      {.line = "fault A 6A82", .outcome = tools::CommandOutcome::kError},
      {.line = "data tac C83", .outcome = tools::CommandOutcome::kError},
      {.line = "cut read-record -1", .outcome = tools::CommandOutcome::kError},
      {.line = "cut read-record 99999", .outcome = tools::CommandOutcome::kError},
      {.line = "pull-on", .outcome = tools::CommandOutcome::kError},
      {.line = "remove now", .outcome = tools::CommandOutcome::kError},
      {.line = "eject", .outcome = tools::CommandOutcome::kError},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(tools::RunCardCommand(card, c.line, error), c.outcome) << c.line;
    // An error text comes with kError and with nothing else; kQuit leaves it empty too.
    EXPECT_EQ(error.empty(), c.outcome != tools::CommandOutcome::kError) << c.line;
  }
}

// Adds nothing to its base. The separate fixture lets the CardCliTest cases run where the pcscd
// tests have to skip.
class CardCliPcscTest : public PcscTestBed {};

TEST_F(CardCliPcscTest, ControlsFromStdinReachTheReaderAndTheLogMasksThePin) {
  const std::string logPath = Pcscd().Folder() + "/card.log";
  // This card lives in the child, not in the fixture's m_cards, so TearDown() will not wait for it
  // to go; the test has to remove it itself. It starts with --removed so that the fault can be set
  // before any client sees the card.
  CardProcess card({"--port", std::to_string(Pcscd().ReaderPort(1)), "--removed", "--pin", "135790",
                    "--log", logPath});
  // Controls run in order: once the card is seen, the fault is in place.
  card.Send("fault select-app 6A82 once\ninsert\n");
  ASSERT_TRUE(Pcscd().WaitForCard(ReaderName(1), true));
  {
    // The scope closes the connection before "remove" is sent, so that no client still holds a
    // handle to a card that is gone.
    CardConnection connection(ReaderName(1));
    ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
    const tools::Bytes selectApp = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00,
                                    0x00, 0x01, 0x72, 0x95, 0x00, 0x01, 0x00};
    // The PIN is packed two digits to a byte, 13 57 90, and filled up with FF to the 8 bytes that
    // the length byte 08 announces.
    const tools::Bytes verify = {0x00, 0x20, 0x00, 0x10, 0x08, 0x13, 0x57,
                                 0x90, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    tools::Bytes response;
    ASSERT_EQ(connection.Transmit(selectApp, response), SCARD_S_SUCCESS);
    // "once" covers a single SELECT: this first one gets 6A 82, and the same command sent again
    // gets 90 00.
    EXPECT_EQ(response, (tools::Bytes{0x6A, 0x82}));
    ASSERT_EQ(connection.Transmit(selectApp, response), SCARD_S_SUCCESS);
    EXPECT_EQ(response, (tools::Bytes{0x90, 0x00}));
    ASSERT_EQ(connection.Transmit(verify, response), SCARD_S_SUCCESS);
    EXPECT_EQ(response, (tools::Bytes{0x90, 0x00}));
  }
  card.Send("remove\n");
  EXPECT_TRUE(Pcscd().WaitForCard(ReaderName(1), false));
  card.CloseStdin();  // EOF ends the program
  EXPECT_EQ(card.ExitCode(), 0);

  // Read only after the program has ended, when it can write no more to the log.
  std::ifstream in(logPath);
  std::stringstream log;
  log << in.rdbuf();
  // The VERIFY line keeps its header and length, but its 8 data bytes become ****, so 135790 shows
  // nowhere.
  EXPECT_EQ(log.str(),
            "00 A4 04 00 08 A0 00 00 01 72 95 00 01 00 -> 6A 82\n"
            "00 A4 04 00 08 A0 00 00 01 72 95 00 01 00 -> 90 00\n"
            "00 20 00 10 08 **** -> 90 00\n");
}

// A card run with --serial-file goes on from the serial its last run gave, as a real card's
// counter does; a file it cannot read stops it before it reaches the reader.
TEST_F(CardCliPcscTest, SerialFileCarriesTheSerialAcrossRuns) {
  const std::string serialPath = Pcscd().Folder() + "/serial";
  const tools::Bytes selectApp = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00,
                                  0x00, 0x01, 0x72, 0x95, 0x00, 0x01, 0x00};
  // The same packing for 123456, the PIN of a card started without --pin.
  const tools::Bytes verify = {0x00, 0x20, 0x00, 0x10, 0x08, 0x12, 0x34,
                               0x56, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const tools::Bytes tac = {0x00, 0xE2, 0x10, 0x80, 0x08, 1, 2, 3, 4, 5, 6, 7, 8, 0x00};
  // The first run finds no file and begins at 1; the second can only know to give 2 from what the
  // first one left there.
  for (const char* want : {"00000001", "00000002"}) {
    CardProcess card({"--port", std::to_string(Pcscd().ReaderPort(1)), "--serial-file", serialPath,
                      "--log", Pcscd().Folder() + "/card.log"});
    ASSERT_TRUE(Pcscd().WaitForCard(ReaderName(1), true));
    {
      CardConnection connection(ReaderName(1));
      ASSERT_EQ(connection.Result(), SCARD_S_SUCCESS);
      tools::Bytes response;
      ASSERT_EQ(connection.Transmit(selectApp, response), SCARD_S_SUCCESS);
      ASSERT_EQ(connection.Transmit(verify, response), SCARD_S_SUCCESS);
      ASSERT_EQ(connection.Transmit(tac, response), SCARD_S_SUCCESS);
      // Checked before the digits are cut out: one length byte and 8 digits make 9.
      ASSERT_GE(response.size(), 9u);
      EXPECT_EQ(std::string(response.begin() + 1, response.begin() + 9), want);
    }
    // Read while the card still runs, which shows that the serial is stored by the time of the
    // answer and not at exit.
    std::ifstream kept(serialPath);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, want);
    card.Send("remove\n");
    EXPECT_TRUE(Pcscd().WaitForCard(ReaderName(1), false));
    card.CloseStdin();
    EXPECT_EQ(card.ExitCode(), 0);
  }
  std::ofstream(serialPath) << "not a number\n";
  CardProcess broken(
      {"--port", std::to_string(Pcscd().ReaderPort(1)), "--serial-file", serialPath});
  // An unreadable file gives 1, apart from the 2 for bad usage.
  EXPECT_EQ(broken.ExitCode(), 1);
}

}  // namespace
}  // namespace kolvane::test
