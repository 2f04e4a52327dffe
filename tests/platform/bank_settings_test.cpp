// One file per bank beside the main settings file: which bank a page's origin selects, what
// makes the banks' files unusable, and the one file that KOLVANE_CONFIG names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/settings.h"
#include "test_env.h"

namespace kolvane::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The two keys differ from their first byte, A0 against B0, so a test can tell whose key was
// loaded by looking at that byte alone. Each has 32 hexadecimal digits, the length the loader
// demands.
constexpr const char* kKeyA = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF";
constexpr const char* kKeyB = "B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF";

std::string BankFile(const char* key, const std::string& origins) {
  return "master_key = " + std::string(key) + "\nallowed_origins = " + origins + "\n";
}

// The main file in ROOT/etc, bank files in ROOT/etc/banks.d and ROOT/user/banks.d.
SettingsPlaces Places(const TempDir& root) {
  // Only paths are put together here; nothing is created. A test that writes no etc/kolvane.conf
  // or no user/banks.d therefore runs with that place absent, which must not be an error in
  // itself.
  SettingsPlaces places;
  places.file = root.Path() + "/etc/kolvane.conf";
  // The order matters to the tests: when an origin is listed twice, the expected message names the
  // bank from etc before the one from user.
  places.bankFolders = {root.Path() + "/etc/banks.d", root.Path() + "/user/banks.d"};
  return places;
}

TEST(BankSettings, TheBankThatListsThePageIsTheOneChosen) {
  struct Case {
    const char* name;
    std::string alpha, beta;  // the origins each bank lists
    std::string origin;       // the page
    // Null and the empty string are different answers here: the empty string is the name of the
    // main file's own bank.
    const char* chosen;       // the bank's name, or null for none
  } cases[] = {
      {.name = "listed by A",
       .alpha = "https://a.example",
       .beta = "https://b.example",
       .origin = "https://a.example",
       .chosen = "alpha"},
      {.name = "listed by B, in another case and with its default port",
       .alpha = "https://a.example",
       .beta = "https://b.example https://www.b.example",
       .origin = "HTTPS://WWW.B.EXAMPLE:443",
       .chosen = "beta"},
      {.name = "listed by none",
       .alpha = "https://a.example",
       .beta = "https://b.example",
       .origin = "https://c.example",
       .chosen = nullptr},
      {.name = "another port is another page",
       .alpha = "https://a.example",
       .beta = "https://b.example",
       .origin = "https://a.example:8443",
       .chosen = nullptr},
      {.name = "the main file's own",
       .alpha = "https://a.example",
       .beta = "https://b.example",
       .origin = "https://main.example",
       .chosen = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    root.Write("etc/kolvane.conf", "allowed_origins = https://main.example\n");
    root.Write("etc/banks.d/alpha.conf", BankFile(kKeyA, c.alpha));
    root.Write("user/banks.d/beta.conf", BankFile(kKeyB, c.beta));
    Settings settings;
    std::string error;
    ASSERT_TRUE(LoadSettingsFrom(Places(root), settings, error)) << error;
    // The main file counts as a bank too, so two bank files make three entries.
    ASSERT_EQ(settings.banks.size(), 3u);
    const Bank* bank = BankForOrigin(settings, c.origin);
    // This tests the pointer, not the text, so the case that expects the main bank, with its empty
    // name, goes on to the checks below.
    if (!c.chosen) {
      EXPECT_EQ(bank, nullptr);
      continue;
    }
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->name, c.chosen);
    // The main file is written without a master_key in this test, so for its bank the expected key
    // is null and masterKey must be empty.
    const char* key = std::strcmp(c.chosen, "alpha") == 0  ? kKeyA
                      : std::strcmp(c.chosen, "beta") == 0 ? kKeyB
                                                           : nullptr;
    // This has to be an assertion that stops the test, as the next step reads through masterKey.
    ASSERT_EQ(bank->masterKey.has_value(), key != nullptr);
    if (key) {
      EXPECT_EQ(bank->masterKey->data()[0], key[0] == 'A' ? 0xA0 : 0xB0);
    }
  }
}

TEST(BankSettings, AnOriginListedByTwoBanksIsASettingsErrorNamingBoth) {
  struct Case {
    const char* name;
    std::string mainOrigins, alpha, beta;
    // ROOT stands for the temporary directory, whose path is known only once the case runs.
    std::string said;
  } cases[] = {
      {.name = "two banks' files",
       .mainOrigins = "",
       .alpha = "https://x.example https://a.example",
       .beta = "https://A.example:443",
       .said = "the origin https://a.example is listed by both bank alpha (ROOT/etc/banks.d/"
               "alpha.conf) and bank beta (ROOT/user/banks.d/beta.conf)"},
      {.name = "the main file and a bank's",
       .mainOrigins = "https://b.example",
       .alpha = "https://a.example",
       .beta = "https://b.example",
       .said = "the origin https://b.example is listed by both ROOT/etc/kolvane.conf and bank "
               "beta (ROOT/user/banks.d/beta.conf)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    // In the first case this writes an allowed_origins line with nothing after the equals sign;
    // the error expected is still the one about the two banks.
    root.Write("etc/kolvane.conf", "allowed_origins = " + c.mainOrigins + "\n");
    root.Write("etc/banks.d/alpha.conf", BankFile(kKeyA, c.alpha));
    root.Write("user/banks.d/beta.conf", BankFile(kKeyB, c.beta));
    Settings settings;
    std::string error;
    EXPECT_FALSE(LoadSettingsFrom(Places(root), settings, error));
    std::string said = c.said;
    // Each pass searches from the start again and the loop ends when no ROOT is left, so the
    // directory's own path must not contain that word.
    for (size_t at; (at = said.find("ROOT")) != std::string::npos;)
      said.replace(at, 4, root.Path());
    EXPECT_NE(error.find(said), std::string::npos) << error;
    // The banks' pages are still known, to be told that the settings cannot be used; no key is.
    ASSERT_EQ(settings.banks.size(), 3u);
    for (const Bank& bank : settings.banks) EXPECT_FALSE(bank.masterKey.has_value()) << bank.name;
    // In the first case both banks list this page, so the test asks only that some bank is found,
    // not which.
    EXPECT_NE(BankForOrigin(settings, "https://a.example"), nullptr);
  }
}

// The banks' files and their folders are held to the main file's rules, and hold the two keys of
// a bank only; names that are no bank's file are not read.
TEST(BankSettings, BanksFilesThatCannotBeUsedAreRefusedNamingThem) {
  struct Case {
    const char* name;
    std::string file;  // relative to the root
    std::string content;
    // Applied with chmod once the file exists, because a mode given at creation would be cut down
    // by the umask: 0666 could end up as 0644.
    mode_t mode;  // of the file, or of its folder when `folderMode`
    bool folderMode;
    std::string said;  // after the root; empty: the file is ignored and the settings good
  } cases[] = {
      {.name = "a bank's file writable by its group",
       .file = "etc/banks.d/beta.conf",
       .content = BankFile(kKeyB, "https://b.example"),
       .mode = 0620,
       .folderMode = false,
       .said = "/etc/banks.d/beta.conf: refused: the file is writable by others than its owner"},
      {.name = "a bank's file readable by all is still the owner's to write",
       .file = "etc/banks.d/beta.conf",
       .content = BankFile(kKeyB, "https://b.example"),
       .mode = 0644,
       .folderMode = false,
       .said = ""},
      {.name = "a banks.d folder anyone may write to",
       .file = "user/banks.d/beta.conf",
       .content = BankFile(kKeyB, "https://b.example"),
       .mode = 0777,
       .folderMode = true,
       .said = "/user/banks.d is writable by others and not sticky"},
      {.name = "a key that belongs in the main file",
       .file = "etc/banks.d/beta.conf",
       .content = "code_page = 950\n",
       .mode = 0600,
       .folderMode = false,
       .said = "/etc/banks.d/beta.conf:1: a bank's file holds master_key and allowed_origins only"},
      {.name = "a malformed key",
       .file = "etc/banks.d/beta.conf",
       .content = "master_key = 0011\n",
       .mode = 0600,
       .folderMode = false,
       .said = "/etc/banks.d/beta.conf:1: master_key must be 32 hexadecimal digits"},
      {.name = "a name no package has",
       .file = "etc/banks.d/Beta Bank.conf",
       .content = BankFile(kKeyB, "https://b.example"),
       .mode = 0600,
       .folderMode = false,
       .said = "/etc/banks.d/Beta Bank.conf: a bank's name is at most 64 of a-z 0-9 - . + _"},
      {.name = "what the package manager leaves beside a bank's file",
       .file = "etc/banks.d/beta.conf.dpkg-old",
       .content = "not = read\n",
       .mode = 0666,
       .folderMode = false,
       .said = ""},
      {.name = "a hidden file",
       .file = "etc/banks.d/.beta.conf",
       .content = "not = read\n",
       .mode = 0666,
       .folderMode = false,
       .said = ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    // A good bank stands beside the tested file in every case, so its page can be looked up
    // whether loading succeeds or fails.
    root.Write("etc/banks.d/alpha.conf", BankFile(kKeyA, "https://a.example"));
    const std::string path = root.Write(c.file, c.content);
    // Cutting at the last slash turns ROOT/user/banks.d/beta.conf into ROOT/user/banks.d.
    const std::string target = c.folderMode ? path.substr(0, path.rfind('/')) : path;
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    Settings settings;
    std::string error;
    const bool ok = LoadSettingsFrom(Places(root), settings, error);
    // The ignored files are given mode 0666 and a line that is no setting, so reading one would
    // show up as a failed load.
    if (c.said.empty()) {
      EXPECT_TRUE(ok) << error;
      EXPECT_NE(BankForOrigin(settings, "https://a.example"), nullptr);
      continue;
    }
    EXPECT_FALSE(ok);
    // With the root in front, the message must give the full path, and for a bad line its number
    // as well, as in beta.conf:1.
    EXPECT_NE(error.find(root.Path() + c.said), std::string::npos) << error;
    // One unusable file leaves no key usable; the pages are still known, to be told so.
    for (const Bank& bank : settings.banks) EXPECT_FALSE(bank.masterKey.has_value()) << bank.name;
    EXPECT_NE(BankForOrigin(settings, "https://a.example"), nullptr);
  }
}

// The file under xdg is a decoy: it lists b.example, so finding a bank for that page at the end
// would mean the folders were still searched.
TEST(BankSettings, KolvaneConfigNamesTheOneFileReadAndNothingElse) {
  TempDir root;
  ScopedEnv xdg("XDG_CONFIG_HOME", (root.Path() + "/xdg").c_str());
  root.Write("xdg/kolvane/banks.d/beta.conf", BankFile(kKeyB, "https://b.example"));
  {
    ScopedEnv config("KOLVANE_CONFIG", nullptr);
    // Only the locations are asked for here; loading them would read the machine's own
    // /etc/kolvane and make the result depend on it.
    const SettingsPlaces places = SettingsLocations();
    EXPECT_EQ(places.bankFolders, (std::vector<std::string>{"/etc/kolvane/banks.d",
                                                            root.Path() + "/xdg/kolvane/banks.d"}));
  }
  const std::string file = root.Write("one.conf", BankFile(kKeyA, "https://a.example"));
  ScopedEnv config("KOLVANE_CONFIG", file.c_str());
  const SettingsPlaces places = SettingsLocations();
  EXPECT_EQ(places.file, file);
  EXPECT_TRUE(places.bankFolders.empty());
  Settings settings;
  std::string error;
  ASSERT_TRUE(LoadSettings(settings, error)) << error;
  ASSERT_EQ(settings.banks.size(), 1u);
  EXPECT_EQ(BankForOrigin(settings, "https://b.example"), nullptr);
  // This compares addresses: the pointer returned leads into settings itself, not to a copy, so it
  // must not be used after settings is gone.
  EXPECT_EQ(BankForOrigin(settings, "https://a.example"), &settings.MainBank());
}

}  // namespace
}  // namespace kolvane::platform
