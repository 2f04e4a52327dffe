// Runs the kolvane binary as an integrator would.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/hex.h"
#include "run_process.h"

namespace kolvane::cli::test {
namespace {

// Both keys are 32 hex digits, so 16 bytes, the length a two-key triple DES key has. The first 16
// digits of this one also serve as the CBC initialisation vector in the decrypt test.
constexpr char kMaster[] = "0123456789ABCDEFFEDCBA9876543210";
constexpr char kSession[] = "00112233445566778899AABBCCDDEEFF";
// 新細明體, the face name of every cell, in UTF-8.
constexpr char kFace[] = "新細明體";

// Gives each test its own temporary folder and points KOLVANE_CONFIG into it, so a run does not
// depend on the settings of whoever starts the tests. The helpers run the binary or openssl as
// separate processes, so a settings change takes effect from the next run on.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolvane-cli-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name only after this
    // call, and m_dir is taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    UseSettings("");  // no file: every setting has its default
  }
  void TearDown() override {
    std::filesystem::remove_all(m_dir);
    unsetenv("KOLVANE_CONFIG");
  }
  // Points the binary at a settings file with `content`, or at none when content is empty.
  void UseSettings(const std::string& content) {
    std::string path = m_dir + "/kolvane.conf";
    // Removing first matters when content is empty: a file left by an earlier call in the same
    // test would otherwise still be read.
    std::filesystem::remove(path);
    if (!content.empty()) {
      // The stream is a temporary that closes at the end of this statement, so the text is on file
      // before the mode is changed or the binary started.
      std::ofstream(path) << content;
      chmod(path.c_str(), 0600);
    }
    // Set even when no file was written: the variable then names a path that does not exist, which
    // also overrides a value inherited from the shell.
    setenv("KOLVANE_CONFIG", path.c_str(), 1);
  }
  static ProcessResult Kolvane(const std::vector<std::string>& args,
                               const std::string& input = "") {
    return RunProcess(KOLVANE_CLI_PATH, args, input);
  }
  // Returns standard output only, without looking at the exit code, so callers have to check the
  // result or compare it with something.
  static std::string Wrap(const std::string& session) {
    return Trimmed(Kolvane({"key", "wrap", "--master", kMaster, session}).out);
  }
  // Strips the trailing newlines the tool prints, so that the result can be passed back as an
  // argument or compared with bare hex.
  static std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Hex of openssl's encryption of `plainHex`, as a reference the component does not share.
  static std::string OpenSsl(const std::string& cipher, const std::string& key,
                             const std::string& iv, const std::string& plainHex) {
    std::string plain(plainHex.size() / 2, '\0');
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(base::HexToBytes(plainHex, reinterpret_cast<uint8_t*>(plain.data()), plain.size()));
    // With -K the hex digits are the key itself, not a passphrase. No -nopad is given, so openssl
    // adds its standard padding: 16 bytes of input become 24, and 10 become 16.
    std::vector<std::string> args = {"enc", "-" + cipher, "-K", key, "-nosalt"};
    // ECB takes no initialisation vector; its caller passes an empty one and the option is left
    // out.
    if (!iv.empty()) args.insert(args.end(), {"-iv", iv});
    auto r = RunProcess("openssl", args, plain);
    return base::BytesToHex(reinterpret_cast<const uint8_t*>(r.out.data()), r.out.size());
  }
  std::string m_dir;
};

// One run of the binary and what it must give. Output is compared whole, including the final
// newline, while err only has to occur somewhere in standard error.
struct CliCase {
  std::vector<std::string> args;
  int exitCode;
  std::string out;  // exact standard output
  std::string err;  // a part of standard error
};

// Runs each case without standard input, under the settings the fixture has put in the
// environment. The checks are non-fatal, so one failing case does not hide those after it, and the
// trace names the command line that failed.
void ExpectRuns(const std::vector<CliCase>& cases) {
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    auto r = RunProcess(KOLVANE_CLI_PATH, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    // An empty err is found at position 0 of whatever was printed, so such a case places no demand
    // on standard error.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

TEST_F(Cli, EverySubcommandHasHelp) {
  for (std::string sub : {"gentac", "confirm", "amount", "key", "decrypt"}) {
    SCOPED_TRACE(sub);
    auto r = Kolvane({sub, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 can only match at the start, so this requires the help text to begin
    // with the usage line.
    EXPECT_EQ(r.out.rfind("Usage: kolvane " + sub, 0), 0u) << r.out;
    if (sub == "key" || sub == "decrypt") {
      EXPECT_NE(r.out.find("TEST keys"), std::string::npos);
    }
  }
}

// Covers missing arguments, unknown words and options, and values of the wrong form. --pcode and
// --outacno are refused singly and with fields; --cbc is refused without --master or together with
// --ecb. The colour 0x100000000 is one more than 32 bits hold, and ABC has an odd number of
// digits.
TEST_F(Cli, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"gentac"},
      {"gentac", "input"},
      {"gentac", "bogus", "1:A;"},
      {"gentac", "fields", "--no-trim", "1:A;"},
      {"gentac", "input", "--trim", "1:A;"},
      {"gentac", "input", "--pcode", "0001", "1:PCode;2:OutAcno;"},
      {"gentac", "input", "--outacno", "12", "1:PCode;2:OutAcno;"},
      {"gentac", "fields", "--pcode", "0001", "--outacno", "12", "1:PCode;2:OutAcno;"},
      {"confirm", "render"},
      {"confirm", "draw", "--text", "A:B:S;"},
      {"confirm", "render", "--text", "A:B:S;", "--color", "red"},
      {"confirm", "render", "--text", "A:B:S;", "--color", "0x100000000"},
      {"confirm", "render", "--text"},
      {"amount"},
      {"amount", "1", "2"},
      {"key", "wrap", kSession},
      {"key", "wrap", "--master", "0123", kSession},
      {"key", "wrap", "--master", kMaster, "00112233"},
      {"key", "unwrap", "--master", kMaster, kSession},
      {"decrypt", "--session", kSession, "--cbc", "00"},
      {"decrypt", "--session", kSession, "--cbc", "--ecb", "--master", kMaster, "00"},
      {"decrypt", "--session", kSession, "--ecb", "ABC"},
      {"decrypt", "--session", kSession, "--ecb", "XY"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    auto r = Kolvane(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: kolvane"), std::string::npos);
  }
}

// Field numbers must run on without a gap: 1:AB;;3:CD; passes because the empty part stands for
// field 2, while 1:AB;3:CD; fails. With card values the result is filled with zero bytes to a
// multiple of 8: 4 + 16 + 6 = 26 bytes become 32, but 4 + 4 = 8 stay as they are. Both overlong
// cases come to 249 characters of field text. In fields, parts without a number share the empty
// name, so AB;CD; leaves only CD.
TEST_F(Cli, GentacPrintsTacInputAndFields) {
  ExpectRuns({
      {.args = {"gentac", "input", "1:AB;2:CD;"}, .exitCode = 0, .out = "41424344\n", .err = ""},
      {.args = {"gentac", "input", "1:AB;;3:CD;"}, .exitCode = 0, .out = "41424344\n", .err = ""},
      {.args = {"gentac", "input", "1: 仙 ;"}, .exitCode = 0, .out = "A550\n", .err = ""},
      {.args = {"gentac", "input", "--no-trim", "1: AB ;"},
       .exitCode = 0,
       .out = "20414220\n",
       .err = ""},
      {.args = {"gentac", "input", "1:PCode;2:OutAcno;"},
       .exitCode = 0,
       .out = "50436F64654F757441636E6F\n",
       .err = ""},
      // The card's values put in, the input padded to whole blocks as the card signs it; the
      // processing code goes in first, so an OutAcno it brings is replaced too.
      {.args = {"gentac", "input", "--pcode", "0001", "--outacno", "0123456789012345",
                "1:PCode;2:OutAcno;3:100000;"},
       .exitCode = 0,
       .out = "3030303130313233343536373839303132333435313030303030000000000000\n",
       .err = ""},
      {.args = {"gentac", "input", "--pcode", "0001", "--outacno", "1234", "1:PCode;2:OutAcno;"},
       .exitCode = 0,
       .out = "3030303131323334\n",
       .err = ""},
      {.args = {"gentac", "input", "--pcode", "OutAcno", "--outacno", "12", "1:PCode;2:OutAcno;"},
       .exitCode = 0,
       .out = "3132313200000000\n",
       .err = ""},
      {.args = {"gentac", "input", "--no-trim", "--pcode", "0001", "--outacno", "12",
                "1: PCode;2:OutAcno;"},
       .exitCode = 0,
       .out = "2030303031313200\n",
       .err = ""},
      {.args = {"gentac", "input", "--pcode", "0001", "--outacno", "12", "1:AB;2:OutAcno;"},
       .exitCode = 1,
       .out = "",
       .err = "(0x80110003)"},
      {.args = {"gentac", "input", "--pcode", "0001", "--outacno", "12", "1:PCode;2:AB;"},
       .exitCode = 1,
       .out = "",
       .err = "(0x80110004)"},
      {.args = {"gentac", "input", "--pcode", std::string(247, '1'), "--outacno", "12",
                "1:PCode;2:OutAcno;"},
       .exitCode = 1,
       .out = "",
       .err = "(0x80110005)"},
      {.args = {"gentac", "input", "1:AB;3:CD;"},
       .exitCode = 1,
       .out = "",
       .err = "GenTAC 字串格式錯誤 (0x80110005)"},
      {.args = {"gentac", "input", "1:" + std::string(249, 'x') + ";"},
       .exitCode = 1,
       .out = "",
       .err = "(0x80110005)"},
      {.args = {"gentac", "fields", "1:AB;2: 仙 ;"},
       .exitCode = 0,
       .out = "TAC1=AB\nTAC2=仙\n",
       .err = ""},
      {.args = {"gentac", "fields", "X;2:B;;;;;;;;10:J;"},
       .exitCode = 0,
       .out = "=X\nTAC2=B\nTAC10=J\n",
       .err = ""},
      {.args = {"gentac", "fields", "AB;CD;"}, .exitCode = 0, .out = "=CD\n", .err = ""},
      {.args = {"gentac", "fields", "1:;"},
       .exitCode = 1,
       .out = "",
       .err = "GenTAC 字串格式錯誤 (0x80110005)"},
  });
}

// The colour number has red in its lowest byte, so 0x00123456 comes out as #563412 and 255 as
// #FF0000; without --color it is #FF6600. Type N formats the field as an amount, 100000 becoming
// 1,000.00. Labels and values are both escaped for HTML.
TEST_F(Cli, ConfirmRendersThePage) {
  auto cell = [](const std::string& colour, const std::string& text) {
    return "<FONT face=\"" + std::string(kFace) + "\" size=2 color=" + colour + ">" + text +
           "</FONT>";
  };
  // Builds the markup expected for one label and value pair; both cells carry the same colour.
  auto row = [&](const std::string& colour, const std::string& label, const std::string& value) {
    return "<TR><TD width=100>" + cell(colour, label) + "</TD><TD>" + cell(colour, value) +
           "</TD></TR>";
  };
  ExpectRuns({
      {.args = {"confirm", "render", "--text", "金額:TAC3:N;銀行:OutBankID:S;", "--gentac",
                "1:PCode;2:OutAcno;3:100000;", "--bank", "822"},
       .exitCode = 0,
       .out = "<TABLE>" + row("#FF6600", "金額", "1,000.00") + row("#FF6600", "銀行", "822") +
              "</TABLE></FONT>\n",
       .err = ""},
      {.args = {"confirm", "render", "--text", "A:B:S;", "--color", "0x00123456"},
       .exitCode = 0,
       .out = "<TABLE>" + row("#563412", "A", "B") + "</TABLE></FONT>\n",
       .err = ""},
      {.args = {"confirm", "render", "--text", "A:B:S;", "--color", "255"},
       .exitCode = 0,
       .out = "<TABLE>" + row("#FF0000", "A", "B") + "</TABLE></FONT>\n",
       .err = ""},
      {.args = {"confirm", "render", "--text", "<x>:TAC1:S;", "--gentac", "1:a&b;"},
       .exitCode = 0,
       .out = "<TABLE>" + row("#FF6600", "&lt;x&gt;", "a&amp;b") + "</TABLE></FONT>\n",
       .err = ""},
      {.args = {"confirm", "render", "--text", "no rows"},
       .exitCode = 0,
       .out = "<TABLE></TABLE></FONT>\n",
       .err = ""},
      {.args = {"confirm", "render", "--text", ""},
       .exitCode = 1,
       .out = "",
       .err = "無法設定用戶資料 (0x8011000A)"},
      {.args = {"confirm", "render", "--text", "A:TAC1:S;", "--gentac", "2:x;"},
       .exitCode = 1,
       .out = "",
       .err = "(0x80110005)"},
  });
}

// Without a decimal point the digits count hundredths, so 100000 gives 1,000.00; with one they
// count whole units, so 1234.5 gives 1,234.50. A third decimal is rounded, and the carry may add a
// digit group: 999999.995 becomes 1,000,000.00.
TEST_F(Cli, AmountFormats) {
  ExpectRuns({
      {.args = {"amount", "100000"}, .exitCode = 0, .out = "1,000.00\n", .err = ""},
      {.args = {"amount", "1234.5"}, .exitCode = 0, .out = "1,234.50\n", .err = ""},
      {.args = {"amount", "999999.995"}, .exitCode = 0, .out = "1,000,000.00\n", .err = ""},
      {.args = {"amount", "1.2.3"}, .exitCode = 1, .out = "", .err = "(0x00000057)"},
      {.args = {"amount", "12345678901234567890"}, .exitCode = 1, .out = "", .err = "(0x00000057)"},
  });
}

TEST_F(Cli, KeyWrapsAndChecks) {
  std::string wrapped = Wrap(kSession);
  // 48 digits are 24 bytes: the 16 of the session key and a full block of padding. The cases below
  // cut the string at fixed places, so the length is asserted first.
  ASSERT_EQ(wrapped.size(), 48u);
  EXPECT_EQ(wrapped, OpenSsl("des-ede-cbc", kMaster, "0000000000000000", kSession));
  std::string lower = wrapped;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A properly padded key of only 8 bytes: it decrypts without error but has the wrong length, and
  // so gives 0x8011000E. Text that is not whole hex, such as 47 digits or a leading 0x, gives
  // 0x8011000D instead.
  std::string eightBytes = OpenSsl("des-ede-cbc", kMaster, "0000000000000000", "0011223344556677");
  ExpectRuns({
      {.args = {"key", "check", "--master", kMaster, wrapped},
       .exitCode = 0,
       .out = "0x00000000\n",
       .err = ""},
      {.args = {"key", "check", "--master", kMaster, lower},
       .exitCode = 0,
       .out = "0x00000000\n",
       .err = ""},
      {.args = {"key", "check", "--master", kMaster, wrapped.substr(0, 47)},
       .exitCode = 1,
       .out = "0x8011000D\n",
       .err = ""},
      {.args = {"key", "check", "--master", kMaster, "0x" + wrapped.substr(2)},
       .exitCode = 1,
       .out = "0x8011000D\n",
       .err = ""},
      {.args = {"key", "check", "--master", kMaster, eightBytes},
       .exitCode = 1,
       .out = "0x8011000E\n",
       .err = ""},
      // Bad padding answers as a wrong length does: the component gives no padding oracle.
      {.args = {"key", "check", "--master", kMaster, wrapped.substr(0, 32)},
       .exitCode = 1,
       .out = "0x8011000E\n",
       .err = "(0x8011000E)"},
  });
}

// Each dash takes one line of standard input, the master key first and then the positional value.
TEST_F(Cli, KeysComeFromStandardInputForDash) {
  std::string wrapped = Wrap(kSession);
  auto wrap =
      Kolvane({"key", "wrap", "--master", "-", "-"}, std::string(kMaster) + "\n" + kSession + "\n");
  EXPECT_EQ(wrap.exitCode, 0) << wrap.err;
  EXPECT_EQ(Trimmed(wrap.out), wrapped);
  auto check =
      Kolvane({"key", "check", "--master", "-", "-"}, std::string(kMaster) + "\n" + wrapped + "\n");
  EXPECT_EQ(check.out, "0x00000000\n");
  // With no line to read for the master key, the run ends as a usage error, status 2, and not as a
  // failed check.
  auto missing = Kolvane({"key", "check", "--master", "-", wrapped}, "");
  EXPECT_EQ(missing.exitCode, 2);
}

TEST_F(Cli, DecryptReadsWhatOpenSslEncrypted) {
  const std::string plain = "0102030405060708090A";
  // 16 hex digits, the 8 bytes of one DES block. The cbc runs pass --master, and its first half
  // has to act as this vector for them to succeed.
  const std::string iv = std::string(kMaster).substr(0, 16);
  const std::string cbc = OpenSsl("des-ede-cbc", kSession, iv, plain);
  const std::string ecb = OpenSsl("des-ede-ecb", kSession, "", plain);
  // The 10 plain bytes encrypt to 16, or 32 digits, so 30 digits are not whole blocks. The last
  // case reads the first CBC block as ECB, which leaves the vector mixed in: its final byte is 08
  // xor EF = E7, no valid padding length. Both give the same error.
  ExpectRuns({
      {.args = {"decrypt", "--session", kSession, "--cbc", "--master", kMaster, cbc},
       .exitCode = 0,
       .out = plain + "\n",
       .err = ""},
      {.args = {"decrypt", "--session", kSession, "--ecb", ecb},
       .exitCode = 0,
       .out = plain + "\n",
       .err = ""},
      {.args = {"decrypt", "--session", kSession, "--ecb", ecb.substr(0, 30)},
       .exitCode = 1,
       .out = "",
       .err = "(0x80090005)"},
      {.args = {"decrypt", "--session", kSession, "--ecb", cbc.substr(0, 16)},
       .exitCode = 1,
       .out = "",
       .err = "(0x80090005)"},
  });
  // The session key is on the first line and the master key on the second; the ciphertext still
  // comes as an argument.
  auto fromStdin = Kolvane({"decrypt", "--session", "-", "--cbc", "--master", "-", cbc},
                           std::string(kSession) + "\n" + kMaster + "\n");
  EXPECT_EQ(fromStdin.out, plain + "\n") << fromStdin.err;
}

TEST_F(Cli, TextsFollowTheCodePageSetting) {
  // Code page 65001 is UTF-8, so the character gives three bytes here, where the default setting
  // gave A550.
  UseSettings("code_page = 65001\n");
  ExpectRuns({{.args = {"gentac", "input", "1:仙;"}, .exitCode = 0, .out = "E4BB99\n", .err = ""}});
  // An unknown key makes the whole file invalid: even amount, whose input is plain digits, must
  // fail and name the file.
  UseSettings("no_such_key = 1\n");
  // The first element spells out its type because the list's element type cannot be deduced from
  // nested braces alone.
  for (std::vector<std::string> args : {std::vector<std::string>{"gentac", "input", "1:A;"},
                                        {"amount", "5"},
                                        {"confirm", "render", "--text", "A:B:S;"}}) {
    auto r = Kolvane(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("kolvane.conf"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kolvane::cli::test
