#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "test_env.h"

namespace kolvane::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

constexpr const char* kKeyHex = "00112233445566778899AABBCCDDEEFF";

struct Loaded {
  bool ok;
  Settings settings;
  std::string error;
};

Loaded Load(const std::string& path) {
  Loaded r;
  r.ok = LoadSettingsFrom(path, r.settings, r.error);
  return r;
}

TEST(SettingsPath, FollowsPrecedence) {
  enum Present { kNone = 0, kXdg = 1, kHome = 2 };
  struct Case {
    const char* name;
    bool explicitSet;
    int present;
    bool xdgSet;
    const char* expected;  // relative to the temp dir, or absolute
  } cases[] = {
      {"explicit wins over existing files", true, kXdg | kHome, true, "explicit.conf"},
      {"xdg file when it exists", false, kXdg | kHome, true, "xdg/kolvane/kolvane.conf"},
      {"xdg set but absent: no fall back to ~/.config", false, kHome, true,
       "/etc/kolvane/kolvane.conf"},
      {"home file without xdg", false, kHome, false, "home/.config/kolvane/kolvane.conf"},
      {"system file when nothing else exists", false, kNone, false, "/etc/kolvane/kolvane.conf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.present & kXdg) dir.Write("xdg/kolvane/kolvane.conf", "");
    if (c.present & kHome) dir.Write("home/.config/kolvane/kolvane.conf", "");
    std::string explicitPath = dir.Path() + "/explicit.conf";
    std::string xdg = dir.Path() + "/xdg";
    std::string home = dir.Path() + "/home";
    ScopedEnv e1("KOLVANE_CONFIG", c.explicitSet ? explicitPath.c_str() : nullptr);
    ScopedEnv e2("XDG_CONFIG_HOME", c.xdgSet ? xdg.c_str() : nullptr);
    ScopedEnv e3("HOME", home.c_str());
    std::string expected = c.expected[0] == '/' ? c.expected : dir.Path() + "/" + c.expected;
    EXPECT_EQ(SettingsPath(), expected);
  }
}

TEST(SettingsPath, EmptyOrRelativeVariablesAreIgnored) {
  TempDir dir;
  dir.Write("home/.config/kolvane/kolvane.conf", "");
  std::string home = dir.Path() + "/home";
  ScopedEnv e1("KOLVANE_CONFIG", "");
  ScopedEnv e2("XDG_CONFIG_HOME", "relative/xdg");
  ScopedEnv e3("HOME", home.c_str());
  EXPECT_EQ(SettingsPath(), home + "/.config/kolvane/kolvane.conf");
}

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
  EXPECT_EQ(r.settings.allowedOrigins,
            (std::vector<std::string>{"https://bank.example", "http://127.0.0.1:8080",
                                      "https://[::1]:443"}));
}

TEST(Settings, LowerCaseMasterKeyIsRead) {
  TempDir dir;
  auto r = Load(dir.Write("k.conf", "master_key = 00112233445566778899aabbccddeeff\n"));
  ASSERT_TRUE(r.ok) << r.error;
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

TEST(Settings, RefusesAFolderAsTheFile) {
  TempDir dir;
  auto r = Load(dir.Path());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(dir.Path()), std::string::npos) << r.error;
}

TEST(Settings, BadLinesAreRefusedNamingFileAndLine) {
  struct Case {
    const char* line;
    const char* what;  // a word the message must carry
  } cases[] = {
      {"colour = red", "colour"},
      {"just some words", "key = value"},
      {"master_key = 0011", "master_key"},
      {"master_key = 00112233445566778899AABBCCDDEEFG", "master_key"},
      {"master_key = 00112233445566778899AABBCCDDEEFF00", "master_key"},
      {"master_key =", "master_key"},
      {"pcsc_library = libpcsclite.so.1", "absolute"},
      {"pcsc_library =", "absolute"},
      {"code_page = abc", "code_page"},
      {"code_page = 950x", "code_page"},
      {"code_page = 0", "code_page"},
      {"code_page = 99999999999999999999", "code_page"},
      {"code_page = 12345", "12345"},
      {"allowed_origins = https://bank.example/path", "https://bank.example/path"},
      {"allowed_origins = bank.example", "bank.example"},
      {"allowed_origins = https://bank.example:99999", "99999"},
      {"allowed_origins = https://user@bank.example", "user@bank.example"},
      {"allowed_origins = https://[::1", "[::1"},
      {"allowed_origins = https://bank.example:", "bank.example:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    std::string path =
        dir.Write("k.conf", std::string("# first\ncode_page = 950\n") + c.line + "\n");
    auto r = Load(path);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(path + ":3:"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.what), std::string::npos) << r.error;
  }
}

TEST(Settings, MasterKeyNeverAppearsInAMessage) {
  const std::string key = kKeyHex;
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
    SCOPED_TRACE(line.substr(0, 12));
    TempDir dir;
    auto r = Load(dir.Write("k.conf", line + "\n"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.settings.masterKey.has_value()) << "a refused file hands out no key";
    // No run of 8 digits of the key may leak, in either case.
    for (size_t i = 0; i + 8 <= key.size(); ++i) {
      std::string part = key.substr(i, 8);
      std::string lower = part;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(r.error.find(part), std::string::npos) << "message leaks the key";
      EXPECT_EQ(r.error.find(lower), std::string::npos) << "message leaks the key";
    }
  }
}

TEST(Settings, IsOriginAcceptsSchemeHostAndPortOnly) {
  struct Case {
    const char* text;
    bool origin;
  } cases[] = {
      {"https://bank.example", true},
      {"http://127.0.0.1:8080", true},
      {"https://[::1]:443", true},
      {"https://[::1]", true},
      {"chrome-extension://abcdef", true},
      {"https://bank.example:65535", true},
      {"https://bank.example:65536", false},
      {"https://bank.example:8a", false},
      {"https://bank.example/", false},
      {"https://bank.example?x", false},
      {"https://bank.example#x", false},
      {"https://", false},
      {"://bank.example", false},
      {"ht tp://bank.example", false},
      {"bank.example", false},
      {"https://[::1]x", false},
      {"https://:443", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOrigin(c.text), c.origin) << c.text;
}

}  // namespace
}  // namespace kolvane::platform
