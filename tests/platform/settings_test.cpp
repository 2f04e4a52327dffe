/*
 * Checks which settings file is chosen from the environment and what reading one yields. The path
 * tests set the variables for the length of a scope and compare SettingsPath with a path in a
 * temporary folder or the system one. The others write a small file, pass it to LoadSettingsFrom
 * by way of Load and look at the result, the settings and the error text together. Much of the
 * weight lies on refusals: the message has to name the file and, for a bad line, its number, but
 * not repeat what the line says.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "test_env.h"

namespace kolvane::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

// 32 hex digits for 16 bytes, no two bytes alike, so a swapped or shifted byte shows in a
// comparison.
constexpr const char* kKeyHex = "00112233445566778899AABBCCDDEEFF";

struct Loaded {
  bool ok;
  Settings settings;
  std::string error;
};

// Starts from fresh Settings on each call, so a value that the file does not set shows its default
// and not a leftover from an earlier load.
Loaded Load(const std::string& path) {
  Loaded r;
  r.ok = LoadSettingsFrom(path, r.settings, r.error);
  return r;
}

TEST(SettingsPath, FollowsPrecedence) {
  // Bits that can be combined: kXdg | kHome is 3 and creates both files, while kHome alone is 2,
  // for which the test with kXdg gives 0.
  enum Present { kNone = 0, kXdg = 1, kHome = 2 };
  struct Case {
    const char* name;
    // Points KOLVANE_CONFIG at explicit.conf, which no case creates, so the choice has to hold
    // without that file being there.
    bool explicitSet;
    int present;
    bool xdgSet;
    const char* expected;  // relative to the temp dir, or absolute
  } cases[] = {
      {.name = "explicit wins over existing files",
       .explicitSet = true,
       .present = kXdg | kHome,
       .xdgSet = true,
       .expected = "explicit.conf"},
      {.name = "xdg file when it exists",
       .explicitSet = false,
       .present = kXdg | kHome,
       .xdgSet = true,
       .expected = "xdg/kolvane/kolvane.conf"},
      {.name = "xdg set but absent: no fall back to ~/.config",
       .explicitSet = false,
       .present = kHome,
       .xdgSet = true,
       .expected = "/etc/kolvane/kolvane.conf"},
      {.name = "home file without xdg",
       .explicitSet = false,
       .present = kHome,
       .xdgSet = false,
       .expected = "home/.config/kolvane/kolvane.conf"},
      {.name = "system file when nothing else exists",
       .explicitSet = false,
       .present = kNone,
       .xdgSet = false,
       .expected = "/etc/kolvane/kolvane.conf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.present & kXdg) dir.Write("xdg/kolvane/kolvane.conf", "");
    if (c.present & kHome) dir.Write("home/.config/kolvane/kolvane.conf", "");
    std::string explicitPath = dir.Path() + "/explicit.conf";
    std::string xdg = dir.Path() + "/xdg";
    std::string home = dir.Path() + "/home";
    // The three objects need names: a temporary would end with its statement, before SettingsPath
    // reads the environment. HOME is set in each case, which keeps the settings of the user who
    // runs the tests out of the result.
    ScopedEnv e1("KOLVANE_CONFIG", c.explicitSet ? explicitPath.c_str() : nullptr);
    ScopedEnv e2("XDG_CONFIG_HOME", c.xdgSet ? xdg.c_str() : nullptr);
    ScopedEnv e3("HOME", home.c_str());
    std::string expected = c.expected[0] == '/' ? c.expected : dir.Path() + "/" + c.expected;
    EXPECT_EQ(SettingsPath(), expected);
  }
}

// Both variables are passed over as if unset, so the search reaches the home file. This differs
// from an absolute XDG folder without a file, which leads to the system path instead.
TEST(SettingsPath, EmptyOrRelativeVariablesAreIgnored) {
  TempDir dir;
  dir.Write("home/.config/kolvane/kolvane.conf", "");
  std::string home = dir.Path() + "/home";
  ScopedEnv e1("KOLVANE_CONFIG", "");
  ScopedEnv e2("XDG_CONFIG_HOME", "relative/xdg");
  ScopedEnv e3("HOME", home.c_str());
  EXPECT_EQ(SettingsPath(), home + "/.config/kolvane/kolvane.conf");
}

// An absent file is no error: loading succeeds with the defaults, and file still tells where it
// was looked for.
TEST(Settings, MissingFileGivesDefaults) {
  TempDir dir;
  auto r = Load(dir.Path() + "/absent.conf");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.settings.fileFound);
  EXPECT_EQ(r.settings.file, dir.Path() + "/absent.conf");
  EXPECT_FALSE(r.settings.masterKey.has_value());
  EXPECT_EQ(r.settings.codePage, 950);
  EXPECT_TRUE(r.settings.allowedOrigins.empty());
  EXPECT_EQ(r.settings.pcscLibrary, DefaultPcscLibrary());
}

TEST(Settings, DefaultPcscLibraryIsTheResolvedSystemLibrary) {
  std::string path = DefaultPcscLibrary();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(KOLVANE_TEST_PCSC_LIBRARY, resolved), nullptr);
  EXPECT_EQ(path, resolved);
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "a symbolic link was not resolved";
}

// One file mixes the forms a line may take: a comment alone or after a value, a blank line, spaces
// around the key or none at the equals sign, and a CRLF line end. The carriage return must be
// dropped before the number is read, as trailing text such as 950x is refused elsewhere.
TEST(Settings, ReadsKeysValuesAndComments) {
  TempDir dir;
  std::string path = dir.Write("k.conf",
                               "# deployment settings\n"
                               "\n"
                               "  master_key =  " +
                                   std::string(kKeyHex) +
                                   "  # the bank's key\n"
                                   "pcsc_library=/opt/pcsc/libpcsclite.so.1\n"
                                   "code_page = 65001\r\n"
                                   "allowed_origins = https://bank.example http://127.0.0.1:8080\n"
                                   "allowed_origins = https://[::1]:443\n");
  auto r = Load(path);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.settings.fileFound);
  ASSERT_TRUE(r.settings.masterKey.has_value());
  const unsigned char expected[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                      0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(0, memcmp(r.settings.masterKey->data(), expected, 16));
  EXPECT_EQ(r.settings.pcscLibrary, "/opt/pcsc/libpcsclite.so.1");
  EXPECT_EQ(r.settings.codePage, 65001);
  // A second allowed_origins line adds to the list instead of replacing it: two origins from the
  // first and one from the second, in file order.
  EXPECT_EQ(r.settings.allowedOrigins,
            (std::vector<std::string>{"https://bank.example", "http://127.0.0.1:8080",
                                      "https://[::1]:443"}));
}

// Host names are kept in the ASCII form browsers send, so that a name listed in Unicode matches;
// one that has no such form is refused, naming its word.
TEST(Settings, OriginsKeepTheAsciiFormOfTheirHostNames) {
  struct Case {
    std::string listed;
    std::string kept;  // empty: refused
  };
  // The labels between the dots are converted one by one, letters are lowered and the port is kept
  // as it is. The refused name has a zero width joiner between Latin letters.
  const std::vector<Case> cases = {
      {"https://bücher.example", "https://xn--bcher-kva.example"},
      {"https://BÜCHER.Example:8443", "https://xn--bcher-kva.example:8443"},
      {"https://xn--bcher-kva.example", "https://xn--bcher-kva.example"},
      {"https://銀行.台灣", "https://xn--jn2ax2s.xn--kpry57d"},
      {"https://[::1]:443", "https://[::1]:443"},
      {"https://a\u200db.example", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listed);
    TempDir dir;
    // The good origin in front makes the listed one word 2, the number the refusal has to name.
    auto r = Load(dir.Write("k.conf", "allowed_origins = https://bank.example " + c.listed + "\n"));
    if (c.kept.empty()) {
      EXPECT_FALSE(r.ok);
      EXPECT_NE(r.error.find(":1: allowed_origins: word 2: the host name has no ASCII form"),
                std::string::npos)
          << r.error;
    } else {
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.settings.allowedOrigins,
                (std::vector<std::string>{"https://bank.example", c.kept}));
    }
  }
}

TEST(Settings, LowerCaseMasterKeyIsRead) {
  TempDir dir;
  auto r = Load(dir.Write("k.conf", "master_key = 00112233445566778899aabbccddeeff\n"));
  ASSERT_TRUE(r.ok) << r.error;
  // The last two digits, ff, give byte 15, the end of the 16 bytes.
  EXPECT_EQ((*r.settings.masterKey)[15], 0xFF);
}

TEST(Settings, RefusesFilesWritableByOthers) {
  for (mode_t mode : {0620, 0602, 0666}) {
    TempDir dir;
    std::string path = dir.Write("k.conf", "code_page = 950\n");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    auto r = Load(path);
    EXPECT_FALSE(r.ok) << std::oct << mode;
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
  }
}

// POSIX lets a folder be opened for reading, so the open alone doesn't catch this case.
TEST(Settings, RefusesAFolderAsTheFile) {
  TempDir dir;
  auto r = Load(dir.Path());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(dir.Path()), std::string::npos) << r.error;
}

TEST(Settings, BadLinesAreRefusedNamingFileAndLineButNotTheirText) {
  // The values probe the edges: keys of 4 and 34 digits, a key of 32 characters ending in G, and a
  // code page of 20 digits, more than 64 bits can hold. 12345 parses as a number and is refused
  // all the same.
  struct Case {
    const char* line;
    const char* what;    // the kind of fault, which the message must name
    // Has to be text that neither the path nor the expected wording contains, or a correct message
    // would fail. It is null where the value is empty or a lone 0, which a path could hold by
    // chance.
    const char* hidden;  // text of the line that the message must not carry (or null)
  } cases[] = {
      {.line = "colour = red", .what = "unknown key", .hidden = "colour"},
      {.line = "just some words", .what = "key = value", .hidden = "words"},
      {.line = "master_key = 0011", .what = "master_key", .hidden = "0011"},
      {.line = "master_key = 00112233445566778899AABBCCDDEEFG",
       .what = "master_key",
       .hidden = "EEFG"},
      {.line = "master_key = 00112233445566778899AABBCCDDEEFF00",
       .what = "master_key",
       .hidden = "EEFF00"},
      {.line = "master_key =", .what = "master_key", .hidden = nullptr},
      {.line = "pcsc_library = libpcsclite.so.1", .what = "absolute", .hidden = "libpcsclite"},
      {.line = "pcsc_library =", .what = "absolute", .hidden = nullptr},
      {.line = "code_page = abc", .what = "code_page", .hidden = "abc"},
      {.line = "code_page = 950x", .what = "code_page", .hidden = "950x"},
      {.line = "code_page = 0", .what = "code_page", .hidden = nullptr},
      {.line = "code_page = 99999999999999999999", .what = "code_page", .hidden = "99999999"},
      {.line = "code_page = 12345", .what = "code_page", .hidden = "12345"},
      {.line = "allowed_origins = https://bank.example/path",
       .what = "allowed_origins: word 1",
       .hidden = "bank.example"},
      {.line = "allowed_origins = bank.example",
       .what = "allowed_origins: word 1",
       .hidden = "bank.example"},
      {.line = "allowed_origins = https://bank.example:99999",
       .what = "allowed_origins: word 1",
       .hidden = "99999"},
      {.line = "allowed_origins = https://user@bank.example",
       .what = "allowed_origins: word 1",
       .hidden = "user@"},
      {.line = "allowed_origins = https://[::1",
       .what = "allowed_origins: word 1",
       .hidden = "[::1"},
      {.line = "allowed_origins = https://bank.example:",
       .what = "allowed_origins: word 1",
       .hidden = "bank.example"},
      {.line = "allowed_origins = https://ok.example https://no.example/x",
       .what = "allowed_origins: word 2",
       .hidden = "example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    // The comment and the good line in front count as lines, which puts the faulty one at 3.
    std::string path =
        dir.Write("k.conf", std::string("# first\ncode_page = 950\n") + c.line + "\n");
    auto r = Load(path);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(path + ":3:"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.what), std::string::npos) << r.error;
    if (c.hidden) {
      EXPECT_EQ(r.error.find(c.hidden), std::string::npos) << r.error;
    }
  }
}

// A faulty file keeps, of all it says, only the origins of the allowed_origins lines that could
// be read (for whom the host may say the settings are unusable); the first fault is the one named.
TEST(Settings, AFaultyFileKeepsOnlyTheOriginsOfItsReadableLines) {
  TempDir dir;
  std::string path = dir.Write("k.conf",
                               "allowed_origins = https://a.example\n"
                               "master_key = 0011\n"
                               "allowed_origins = https://b.example ftp:/c\n"
                               "code_page = 0\n"
                               "allowed_origins = https://d.example\n");
  auto r = Load(path);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(path + ":2: master_key"), std::string::npos) << r.error;
  EXPECT_EQ(r.settings.allowedOrigins,
            (std::vector<std::string>{"https://a.example", "https://d.example"}));
  EXPECT_FALSE(r.settings.masterKey.has_value());
  EXPECT_EQ(r.settings.codePage, 950);
}

// The settings decide which library the host runs: the file, the library it names and the
// folders on the way to both must be beyond the reach of other users.
TEST(Settings, TrustsOnlyFilesThatNobodyElseControls) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  constexpr uid_t kStranger = 12345;
  // The values index names and modes in the folder lambda below, so the order of all three must
  // agree.
  enum Place { kOwnFolder, kWorldWritableFolder, kStickyFolder };
  struct Case {
    const char* name;
    Place settingsPlace;
    uid_t settingsOwner;
    const char* library;  // null: no pcsc_library line; "@": a library file made below
    Place libraryPlace;
    mode_t libraryMode;
    const char* refusal;  // null: accepted; else a word of the message
  } cases[] = {
      {.name = "own file in an own folder",
       .settingsPlace = kOwnFolder,
       .settingsOwner = 0,
       .library = nullptr,
       .libraryPlace = kOwnFolder,
       .libraryMode = 0,
       .refusal = nullptr},
      {.name = "a stranger's file",
       .settingsPlace = kOwnFolder,
       .settingsOwner = kStranger,
       .library = nullptr,
       .libraryPlace = kOwnFolder,
       .libraryMode = 0,
       .refusal = "owned by user 12345"},
      {.name = "own file in a world-writable folder",
       .settingsPlace = kWorldWritableFolder,
       .settingsOwner = 0,
       .library = nullptr,
       .libraryPlace = kOwnFolder,
       .libraryMode = 0,
       .refusal = "is writable by others and not sticky"},
      {.name = "own file in a sticky folder",
       .settingsPlace = kStickyFolder,
       .settingsOwner = 0,
       .library = nullptr,
       .libraryPlace = kOwnFolder,
       .libraryMode = 0,
       .refusal = nullptr},
      {.name = "a library only its owner writes",
       .settingsPlace = kOwnFolder,
       .settingsOwner = 0,
       .library = "@",
       .libraryPlace = kOwnFolder,
       .libraryMode = 0755,
       .refusal = nullptr},
      {.name = "a world-writable library",
       .settingsPlace = kOwnFolder,
       .settingsOwner = 0,
       .library = "@",
       .libraryPlace = kOwnFolder,
       .libraryMode = 0777,
       .refusal = "writable by others than its owner"},
      {.name = "a group-writable library",
       .settingsPlace = kOwnFolder,
       .settingsOwner = 0,
       .library = "@",
       .libraryPlace = kOwnFolder,
       .libraryMode = 0775,
       .refusal = "writable by others than its owner"},
      {.name = "a library in a world-writable folder",
       .settingsPlace = kOwnFolder,
       .settingsOwner = 0,
       .library = "@",
       .libraryPlace = kWorldWritableFolder,
       .libraryMode = 0755,
       .refusal = "is writable by others and not sticky"},
      {.name = "a device as the library",
       .settingsPlace = kOwnFolder,
       .settingsOwner = 0,
       .library = "/dev/zero",
       .libraryPlace = kOwnFolder,
       .libraryMode = 0,
       .refusal = "/dev/zero: refused: not a regular file"},
      {.name = "a library not there (yet)",
       .settingsPlace = kOwnFolder,
       .settingsOwner = 0,
       .library = "/nonexistent/libpcsclite.so.1",
       .libraryPlace = kOwnFolder,
       .libraryMode = 0,
       .refusal = nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Makes the folder for a place and returns its path. It may run twice for one place, as when
    // the library and the settings both lie in own, so mkdir's EEXIST is ignored. It uses EXPECT
    // because ASSERT returns without a value and would not compile here.
    auto folder = [&](Place place) {
      const char* names[] = {"own", "world", "sticky"};
      const mode_t modes[] = {0755, 0777, 01777};
      std::string path = dir.Path() + "/" + names[place];
      mkdir(path.c_str(), 0700);
      EXPECT_EQ(chmod(path.c_str(), modes[place]), 0);
      return path;
    };
    std::string library = c.library ? c.library : "";
    if (library == "@") {
      library = folder(c.libraryPlace) + "/libpcsc.so";
      // Write takes a name relative to the temporary folder: the path less that folder and one
      // slash, such as own/libpcsc.so. The text is no loadable library, yet the accepted case
      // passes, so the file is judged without being loaded.
      dir.Write(library.substr(dir.Path().size() + 1), "not really a library");
      ASSERT_EQ(chmod(library.c_str(), c.libraryMode), 0);
    }
    std::string path = folder(c.settingsPlace) + "/kolvane.conf";
    dir.Write(path.substr(dir.Path().size() + 1),
              "code_page = 950\n" + (library.empty() ? "" : "pcsc_library = " + library + "\n"));
    ASSERT_EQ(chown(path.c_str(), c.settingsOwner, c.settingsOwner), 0);
    auto r = Load(path);
    if (!c.refusal) {
      EXPECT_TRUE(r.ok) << r.error;
      if (!library.empty()) {
        EXPECT_EQ(r.settings.pcscLibrary, library);
      }
      continue;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.starts_with(path + ":")) << r.error;
    EXPECT_NE(r.error.find(c.refusal), std::string::npos) << r.error;
    if (!library.empty()) {
      EXPECT_NE(r.error.find(path + ":2: pcsc_library " + library + ": refused: "),
                std::string::npos)
          << r.error;
    }
  }
}

TEST(Settings, RefusesAFileOverTheSizeBound) {
  TempDir dir;
  // 65537 bytes, one over the bound. The other file has 65535 signs and a line feed, exactly
  // 65536, and is accepted. Both are a single comment, so nothing but the size can decide.
  std::string path = dir.Write("k.conf", std::string(64 * 1024 + 1, '#'));
  auto r = Load(path);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(path + ": refused: larger than 64 KiB"), std::string::npos) << r.error;
  path = dir.Write("k.conf", std::string(64 * 1024 - 1, '#') + "\n");
  EXPECT_TRUE(Load(path).ok);
}

TEST(Settings, MasterKeyNeverAppearsInAMessage) {
  const std::string key = kKeyHex;
  // A digit too few, one too many and one that is not hex, then wrong separators. In the last two
  // the key itself is good and a later line is faulty, so a key already read has to be given up.
  const std::string lines[] = {
      "master_key = " + key.substr(0, 31),
      "master_key = " + key + "0",
      "master_key = " + key.substr(0, 31) + "G",
      "master_key " + key,
      "master_key: " + key,
      "master_key == " + key,
      "master_key = " + key + "\ncolour = red",
      "master_key = " + key + "\nallowed_origins = nonsense",
  };
  for (const auto& line : lines) {
    // Cut to 12 characters so the test's own output shows at most one digit of the key.
    SCOPED_TRACE(line.substr(0, 12));
    TempDir dir;
    auto r = Load(dir.Write("k.conf", line + "\n"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.settings.masterKey.has_value()) << "a refused file hands out no key";
    // No run of 8 digits of the key may leak, in either case.
    for (size_t i = 0; i + 8 <= key.size(); ++i) {
      // i runs from 0 to 24, which gives 25 overlapping parts of the 32 digits.
      std::string part = key.substr(i, 8);
      std::string lower = part;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(r.error.find(part), std::string::npos) << "message leaks the key";
      EXPECT_EQ(r.error.find(lower), std::string::npos) << "message leaks the key";
    }
  }
}

}  // namespace
}  // namespace kolvane::platform
