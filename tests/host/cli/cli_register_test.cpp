// kolvane register, unregister and doctor, run as a cardholder or a packager would.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "run_process.h"
#include "support/loader_text.h"
#include "support/pcsc_test_bed.h"
#include "support/skip.h"
#include "support/xvfb.h"

namespace kolvane::cli::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the built program against a scratch home and a test smart card setup, then checks exit
// codes, messages and files. The fixture sends settings and per-user manifests into that home,
// while --root diverts the system folders. The doctor tests mostly start from a sound setup,
// change one thing, and expect a FAIL line with its fix directly below. Environment variables are
// shared by the test process and inherited by the program it starts, so tests that change them
// between cases set them anew for each one.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Adds a scratch home to the smart card test bed. The base is set up first and torn down last, so
// the card setup outlives everything a test does in the home.
class Registration : public kolvane::test::PcscTestBed {
 protected:
  void SetUp() override {
    PcscTestBed::SetUp();
    std::string pattern = (fs::temp_directory_path() / "kolvane-register-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // The variable names a file that does not exist until Settings() writes it, so a test that
    // never calls that runs without settings.
    setenv("KOLVANE_CONFIG", (home / "kolvane.conf").c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(home);
    PcscTestBed::TearDown();
  }
  static ProcessResult Kolvane(const std::vector<std::string>& args) {
    return RunProcess(KOLVANE_CLI_PATH, args);
  }
  fs::path ChromiumManifest() const {
    return home / "config/chromium/NativeMessagingHosts/kolvane.vorn.json";
  }
  fs::path FirefoxManifest() const {
    return home / ".mozilla/native-messaging-hosts/kolvane.vorn.json";
  }
  // Replaces the whole file, so each call must give the complete settings. The temporary stream is
  // closed at the end of its statement, before the mode is set to owner-only.
  void Settings(const std::string& text) {
    std::ofstream(home / "kolvane.conf") << text;
    chmod((home / "kolvane.conf").c_str(), 0600);
  }
  fs::path home;
};

// The host that register names when no --host is given: the one in the program's own folder.
const std::string kHost = fs::path(KOLVANE_CLI_PATH).parent_path() / "kolvane-host";

TEST_F(Registration, RegisterWritesEachBrowsersManifestTheSameEveryTime) {
  auto r = Kolvane({"register"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json chromium = json::parse(Read(ChromiumManifest()));
  json firefox = json::parse(Read(FirefoxManifest()));
  for (const json& m : {chromium, firefox}) {
    EXPECT_EQ(m["name"], "kolvane.vorn");
    EXPECT_EQ(m["type"], "stdio");
    EXPECT_EQ(m["path"], kHost);
  }
  EXPECT_EQ(chromium["allowed_origins"],
            json({"chrome-extension://ncjdnoddflldaaeohgflbgnlgmpgdmke/"}));
  EXPECT_EQ(firefox["allowed_extensions"], json({"vorn@kolvane.example"}));
  // The texts are compared byte for byte, so even a changed key order or spacing between two runs
  // would fail. The second run says "all" where the first gave no browser, and both must come to
  // the same files.
  const std::string before = Read(ChromiumManifest()) + Read(FirefoxManifest());
  ASSERT_EQ(Kolvane({"register", "--browser", "all"}).exitCode, 0);
  EXPECT_EQ(Read(ChromiumManifest()) + Read(FirefoxManifest()), before);
}

// The id is the key's SHA-256, first 16 bytes, each hex digit written as a letter a to p; the
// key is the source tree's, the one given with --extension-key (the key a package's extension is
// signed with), or the one in the manifest of the extension installed beside the program.
TEST_F(Registration, TheChromiumIdIsTheOneTheExtensionsKeyGives) {
  // Pipes the key through SHA-256 and turns the first 32 hex digits, which are 16 bytes, into
  // letters. Digit 0 becomes a and f becomes p, so a digest starting 3f gives an id starting dp.
  // The input text goes to the first command's standard input and is empty when the key comes from
  // a file.
  auto idOf = [](const std::string& shell, const std::string& input) {
    auto digest = RunProcess("sh", {"-c", shell + " | openssl dgst -sha256 -r"}, input);
    EXPECT_EQ(digest.exitCode, 0) << digest.err;
    std::string id;
    for (char c : digest.out.substr(0, 32))
      id += static_cast<char>('a' + std::stoi(std::string(1, c), nullptr, 16));
    return id;
  };
  // Reads the manifest again on every call, so each check sees what the latest run left there.
  auto allowed = [&] { return json::parse(Read(ChromiumManifest()))["allowed_origins"]; };
  json manifest = json::parse(Read(fs::path(KOLVANE_SOURCE_DIR) / "web/extension/manifest.json"));
  // The manifest holds the key as one line of base64; -A lets openssl read it without line breaks,
  // and the decoded bytes are what is hashed.
  const std::string sourceId = idOf("openssl base64 -d -A", manifest["key"].get<std::string>());
  ASSERT_EQ(Kolvane({"register", "--browser", "chromium"}).exitCode, 0);
  EXPECT_EQ(allowed(), json::array({"chrome-extension://" + sourceId + "/"}));
  EXPECT_EQ(manifest["browser_specific_settings"]["gecko"]["id"], "vorn@kolvane.example");

  // The same key is written as a private and as a public file. Only the public half is hashed, so
  // either one must lead to the same id.
  const std::string key = (home / "signing.pem").string();
  const std::string publicKey = (home / "signing.pub.pem").string();
  ASSERT_EQ(RunProcess("sh", {"-c",
                              "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "
                              "-out " +
                                  key + " 2>/dev/null && openssl pkey -in " + key +
                                  " -pubout -out " + publicKey})
                .exitCode,
            0);
  const std::string keyId = idOf("openssl pkey -in " + key + " -pubout -outform DER", "");
  // Were the two ids equal, the checks below could not tell the given key from the built-in one.
  ASSERT_NE(keyId, sourceId);
  for (const std::string& given : {key, publicKey}) {
    SCOPED_TRACE(given);
    ASSERT_EQ(Kolvane({"register", "--browser", "chromium", "--extension-key", given}).exitCode, 0);
    EXPECT_EQ(allowed(), json::array({"chrome-extension://" + keyId + "/"}));
  }

  // A file without an RSA key is refused, and the manifest stays as it was.
  std::ofstream(home / "not-a-key.pem") << "-----BEGIN PUBLIC KEY-----\nAAAA\n";
  auto refused = Kolvane({"register", "--extension-key", (home / "not-a-key.pem").string()});
  // Exit code 2 goes with a bad argument, as it does for an unknown browser; a refusal over what
  // is found on disk gives 1.
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("holds no RSA key"), std::string::npos) << refused.err;
  EXPECT_EQ(allowed(), json::array({"chrome-extension://" + keyId + "/"}));

  // Installed as the package installs it: lib/kolvane/kolvane and share/kolvane/extension.
  fs::create_directories(home / "usr/lib/kolvane");
  fs::create_directories(home / "usr/share/kolvane/extension");
  fs::copy_file(KOLVANE_CLI_PATH, home / "usr/lib/kolvane/kolvane");
  // The generated key replaces the one in the copied manifest. With -A the base64 comes out as one
  // line, the form the key has in the source manifest.
  manifest["key"] = RunProcess("sh", {"-c", "openssl pkey -in " + key +
                                                " -pubout -outform DER | openssl base64 -A"})
                        .out;
  std::ofstream(home / "usr/share/kolvane/extension/manifest.json") << manifest.dump();
  // Runs the copy and not the built program, with no --extension-key, so the key can come only
  // from the extension installed relative to it. The manifest already holds keyId, so a fall back
  // to the source tree's key would show up as sourceId.
  auto installed = RunProcess((home / "usr/lib/kolvane/kolvane").string(),
                              {"register", "--browser", "chromium"});
  EXPECT_EQ(installed.exitCode, 0) << installed.err;
  EXPECT_EQ(allowed(), json::array({"chrome-extension://" + keyId + "/"}));
}

TEST_F(Registration, UnregisterRemovesWhatRegisterWroteAndNothingElse) {
  ASSERT_EQ(Kolvane({"register", "--system", "--root", home.string() + "/root"}).exitCode, 0);
  const fs::path systemChromium = home / "root/etc/chromium/native-messaging-hosts";
  const fs::path systemFirefox = home / "root/usr/lib/mozilla/native-messaging-hosts";
  ASSERT_TRUE(fs::exists(systemChromium / "kolvane.vorn.json"));
  ASSERT_TRUE(fs::exists(systemFirefox / "kolvane.vorn.json"));
  // A stranger's manifest in the same folder must survive, so unregister may delete its own file
  // but not the folder.
  std::ofstream(systemChromium / "other.host.json") << "{}";
  // A per-user registration is a different place: it stays when the system one goes.
  ASSERT_EQ(Kolvane({"register", "--browser", "firefox"}).exitCode, 0);

  auto r = Kolvane({"unregister", "--system", "--root", home.string() + "/root"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(systemChromium / "kolvane.vorn.json"));
  EXPECT_FALSE(fs::exists(systemFirefox / "kolvane.vorn.json"));
  EXPECT_TRUE(fs::exists(systemChromium / "other.host.json"));
  EXPECT_TRUE(fs::exists(FirefoxManifest()));

  // A file of that name that is not ours stays, and says so.
  fs::create_directories(ChromiumManifest().parent_path());
  // The file has the right name and place, and only the name inside it differs. That is enough for
  // unregister to leave it alone and end with 1.
  std::ofstream(ChromiumManifest()) << R"({"name": "someone.else"})";
  r = Kolvane({"unregister", "--browser", "chromium"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("left in place"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(ChromiumManifest()));
  EXPECT_EQ(Kolvane({"unregister", "--browser", "firefox"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(FirefoxManifest()));
  EXPECT_EQ(Kolvane({"register", "--browser", "opera"}).exitCode, 2);
}

// --help only describes: no warning before the usage, nothing written or removed.
TEST_F(Registration, HelpPrintsTheUsageAndDoesNothingElse) {
  // Registering Firefox alone makes both kinds of side effect visible: a register that ran would
  // create the Chromium manifest, and an unregister that ran would remove the Firefox one.
  ASSERT_EQ(Kolvane({"register", "--browser", "firefox"}).exitCode, 0);
  for (std::string sub : {"register", "unregister", "doctor"}) {
    SCOPED_TRACE(sub);
    auto r = Kolvane({sub, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 asks whether the output starts with the text, so a warning printed
    // before the usage would fail here.
    EXPECT_EQ(r.out.rfind("Usage: kolvane " + sub, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(ChromiumManifest()));
    EXPECT_TRUE(fs::exists(FirefoxManifest()));
  }
}

// Root registers into folders that another user owns or links lead elsewhere: nothing is
// written through them, and another file's content and mode stay as they were.
TEST_F(Registration, RegisterAndUnregisterNeverWriteThroughALinkOrAnotherUsersFolder) {
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path root = home / "root";
  const fs::path chromiumFolder = root / "etc/chromium/native-messaging-hosts";
  // The victim bears the manifest's own file name, so when the folder itself is a link, the
  // ordinary manifest path leads straight to it.
  const fs::path victim = home / "victim/kolvane.vorn.json";
  // The victim looks like a manifest of ours, so that an unregister would take it too.
  const std::string victimText = R"({"name": "kolvane.vorn", "secret": "keep"})";
  struct Case {
    std::string name;
    std::function<void()> plant;
  };
  // Only the last folder changes hands; parents made on the way keep their owner. Giving a file to
  // another user takes root's rights, so this test has to run as root.
  auto ownedByNobody = [&](const fs::path& folder) {
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  };
  const std::vector<Case> cases = {
      {"a link at the old temporary name, in a folder of nobody's",
       [&] {
         ownedByNobody(chromiumFolder);
         // Following this link while writing a temporary file would overwrite the victim before
         // any rename took place.
         fs::create_symlink(victim, chromiumFolder / "kolvane.vorn.json.new");
       }},
      {"a link at the manifest name, in a folder of nobody's",
       [&] {
         ownedByNobody(chromiumFolder);
         fs::create_symlink(victim, chromiumFolder / "kolvane.vorn.json");
       }},
      {"the folder a link, in a folder of nobody's",
       [&] {
         // Here the parent is nobody's, and the link stands where the manifest folder should be,
         // so a look at the final file alone would find an ordinary file and no link.
         ownedByNobody(chromiumFolder.parent_path());
         fs::create_symlink(victim.parent_path(), chromiumFolder);
       }},
      {"a link at the manifest name, in a folder of root's",
       [&] {
         // The folder's owner is beyond doubt in this case, which leaves the link itself as the
         // reason to refuse.
         fs::create_directories(chromiumFolder);
         fs::create_symlink(victim, chromiumFolder / "kolvane.vorn.json");
       }},
      {"the folder a link, in a folder of root's",
       [&] {
         fs::create_directories(chromiumFolder.parent_path());
         fs::create_symlink(victim.parent_path(), chromiumFolder);
       }},
  };
  for (const std::string command : {"register", "unregister"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(command + " with " + c.name);
      // Everything is rebuilt for each case, since the last one left links and foreign folders
      // behind. remove_all deletes a symbolic link without following it, so clearing the root does
      // not reach the victim, which is then made anew.
      fs::remove_all(root);
      fs::remove_all(victim.parent_path());
      fs::create_directories(victim.parent_path());
      std::ofstream(victim) << victimText;
      chmod(victim.c_str(), 0600);
      c.plant();
      auto r = Kolvane({command, "--browser", "chromium", "--system", "--root", root.string()});
      // Both commands must refuse with an error. Quietly skipping the file would leave the caller
      // believing that it was written or removed.
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
      EXPECT_EQ(Read(victim), victimText);
      struct stat st {};
      ASSERT_EQ(stat(victim.c_str(), &st), 0);
      // The mask keeps the permission bits together with setuid, setgid and sticky, and drops the
      // file type that st_mode also holds.
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      // The victim's folder must still hold exactly one entry; a second would be a file created
      // through the linked folder, even if the victim itself was untouched.
      EXPECT_EQ(fs::directory_entry(victim.parent_path()).exists() &&
                    std::distance(fs::directory_iterator(victim.parent_path()),
                                  fs::directory_iterator()) == 1,
                true);
    }
  }
  // In a sound place both still work, and leave no temporary file behind.
  fs::remove_all(root);
  ASSERT_EQ(
      Kolvane({"register", "--browser", "chromium", "--system", "--root", root.string()}).exitCode,
      0);
  // One entry means the manifest and nothing beside it. This also shows that the refusals above
  // came from what was planted and not from the command line used.
  EXPECT_EQ(std::distance(fs::directory_iterator(chromiumFolder), fs::directory_iterator()), 1);
  EXPECT_EQ(Kolvane({"unregister", "--browser", "chromium", "--system", "--root", root.string()})
                .exitCode,
            0);
  EXPECT_TRUE(fs::is_empty(chromiumFolder));
}

// First proves that the sound setup passes, then breaks one thing at a time. Without that first
// pass, a FAIL line could come from the setup and not from the planted change.
TEST_F(Registration, DoctorPassesAWorkingSetupAndNamesEachFaultWithItsFix) {
  PutCard(0);
  const std::string good =
      "master_key = 0123456789ABCDEFFEDCBA9876543210\nallowed_origins = https://bank.example "
      "http://127.0.0.1:8080\n";
  Settings(good);
  ASSERT_EQ(Kolvane({"register"}).exitCode, 0);
  // The root folder does not exist at this point, which keeps browsers and system manifests of the
  // test machine out of the result.
  auto r = Kolvane({"doctor", "--root", (home / "root").string()});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("ok    reader: '" + ReaderName(0) + "' with a card"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("all checks passed"), std::string::npos) << r.out;

  const std::string notAnElf = (home / "libnotelf.so").string();
  std::ofstream(notAnElf) << "not an ELF file";
  struct Fault {
    std::string name;
    std::function<void()> make;
    std::string failLine;
  };
  const std::vector<Fault> faults = {
      {.name = "no settings",
       .make = [&] { fs::remove(home / "kolvane.conf"); },
       .failLine = "FAIL  settings: no file at"},
      {.name = "no master key",
       .make = [&] { Settings("allowed_origins = https://bank.example\n"); },
       .failLine = "FAIL  master key"},
      {.name = "no origins",
       .make = [&] { Settings("master_key = 0123456789ABCDEFFEDCBA9876543210\n"); },
       .failLine = "FAIL  origins"},
      {.name = "plain http origin",
       .make =
           [&] {
             Settings(
                 "master_key = 0123456789ABCDEFFEDCBA9876543210\nallowed_origins = "
                 "http://bank.example\n");
           },
       .failLine = "FAIL  origin: http://bank.example"},
      {.name = "host not executable",
       .make =
           [&] {
             // Register takes the path without looking for the file, so the missing host comes to
             // light only when doctor reads the manifest.
             ASSERT_EQ(Kolvane({"register", "--browser", "chromium", "--host",
                                "/nonexistent/kolvane-host"})
                           .exitCode,
                       0);
           },
       .failLine = "FAIL  chromium host manifest"},
      {.name = "a manifest that lets another extension start the host",
       .make =
           [&] {
             // The extra origin is added beside the right one, so the manifest still works for the
             // real extension; doctor must object to the additional one.
             json m = json::parse(Read(ChromiumManifest()));
             m["allowed_origins"].push_back("chrome-extension://abcdefghijklmnopabcdefghijklmnop/");
             std::ofstream(ChromiumManifest()) << m.dump();
           },
       .failLine =
           "FAIL  chromium host manifest: " + ChromiumManifest().string() +
           ": allowed_origins also lets chrome-extension://abcdefghijklmnopabcdefghijklmnop/"},
      {.name = "a system manifest naming a host that is gone",
       .make =
           [&] {
             // The per-user manifests stay sound; one bad manifest in a system folder must fail
             // the run all the same.
             ASSERT_EQ(Kolvane({"register", "--system", "--browser", "firefox", "--root",
                                (home / "root").string(), "--host", "/usr/lib/kolvane/gone"})
                           .exitCode,
                       0);
           },
       .failLine =
           "FAIL  firefox host manifest: " +
           (home / "root/usr/lib/mozilla/native-messaging-hosts/kolvane.vorn.json").string()},
      {.name = "no pcscd",
       .make = [&] { setenv("PCSCLITE_CSOCK_NAME", (home / "none.comm").c_str(), 1); },
       .failLine = "FAIL  pcscd: not reachable"},
      {.name = "pcsc library not a library",
       .make = [&] { Settings(good + "pcsc_library = " + notAnElf + "\n"); },
       .failLine = "FAIL  pcsc library: cannot load " + notAnElf + ": " +
                   kolvane::test::LoaderSays(notAnElf)},
  };
  // Copied into a string, because the pointer getenv returns need not survive the setenv calls
  // below.
  const std::string socket = getenv("PCSCLITE_CSOCK_NAME");
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    // Undoes whatever the last case did before the next change is made: settings are rewritten,
    // system manifests removed, and both the user's manifests and the socket name put back. A new
    // kind of change needs its own undoing here.
    Settings(good);
    fs::remove_all(home / "root");
    ASSERT_EQ(Kolvane({"register"}).exitCode, 0);
    setenv("PCSCLITE_CSOCK_NAME", socket.c_str(), 1);
    f.make();
    r = Kolvane({"doctor", "--root", (home / "root").string()});
    // Put back before the checks, because a failed ASSERT leaves the test at once and would skip a
    // later restore.
    setenv("PCSCLITE_CSOCK_NAME", socket.c_str(), 1);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    size_t at = r.out.find(f.failLine);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The fix must be the very next line. If the FAIL line ends with a newline at offset 160, the
    // fix has to begin at 161.
    EXPECT_EQ(r.out.find("      fix: ", at), r.out.find('\n', at) + 1) << r.out;
  }
}

// The display is opened, not only named: one that leads nowhere fails doctor with its fix, and
// `call` of an operation with dialogs says so instead of ending as a cancelled reader choice.
// A Wayland desktop's WAYLAND_DISPLAY is the one the dialogs open, even beside Xwayland's X.
TEST_F(Registration, DoctorAndCallOpenTheDisplayAndSayWhenItCannotBeOpened) {
  Settings(
      "master_key = 0123456789ABCDEFFEDCBA9876543210\nallowed_origins = https://bank.example\n");
  ASSERT_EQ(Kolvane({"register"}).exitCode, 0);
  kolvane::test::Xvfb xvfb;
  // Without a virtual X server no display could open, so the test is skipped and not failed.
  KOLVANE_SKIP_IF_UNAVAILABLE(xvfb.Unavailable());
  struct Case {
    std::string display;
    std::string doctorLine;
    std::string wayland;  // WAYLAND_DISPLAY, which wins over DISPLAY when set
  };
  const std::vector<Case> cases = {
      {xvfb.Display(), "ok    display: the X display '" + xvfb.Display() + "' opens\n", ""},
      {":97", "FAIL  display: cannot open the X display ':97': no X server answers there", ""},
      {"nowhere", "FAIL  display: cannot open the X display 'nowhere': DISPLAY cannot be parsed",
       ""},
      {xvfb.Display(),
       "FAIL  display: cannot open the Wayland display 'kolvane-none': " + home.string() +
           "/kolvane-none: No such file or directory",
       "kolvane-none"},
  };
  const char* before = getenv("DISPLAY");
  // The value is copied because the loop overwrites DISPLAY; the pointer is used afterwards only
  // to tell whether the variable was set at all.
  const std::string saved = before ? before : "";
  // A Wayland display name is looked up as a socket in this folder, so kolvane-none becomes a path
  // in the scratch home where nothing listens.
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display + " " + c.wayland);
    setenv("DISPLAY", c.display.c_str(), 1);
    // An empty field means the variable must be absent, so that the X display is the one tried.
    if (c.wayland.empty())
      unsetenv("WAYLAND_DISPLAY");
    else
      setenv("WAYLAND_DISPLAY", c.wayland.c_str(), 1);
    auto r = Kolvane({"doctor", "--root", (home / "root").string()});
    size_t at = r.out.find(c.doctorLine);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Only the displays that cannot be opened go on to the call, which must then stop with an
    // error before any dialog.
    if (c.doctorLine.rfind("FAIL", 0) == 0) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out.find("      fix: ", at), r.out.find('\n', at) + 1) << r.out;
      auto call = Kolvane({"call", "GenerateTAC", "0001", "0002", "1:PCode;", "PCode:TAC3:N;",
                           "822", "00", "true"});
      EXPECT_EQ(call.exitCode, 1) << call.out;
      // The failure belongs on standard error; a caller reading standard output must not take it
      // for a result.
      EXPECT_EQ(call.out, "");
      // The first 15 characters are "FAIL  display: ", so what remains starts with "cannot open".
      // Doctor and call must therefore give the reason in the same words.
      EXPECT_NE(call.err.find("GenerateTAC shows dialogs, and " + c.doctorLine.substr(15)),
                std::string::npos)
          << call.err;
    }
  }
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
  if (before)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

// The dialog module is loaded as the host loads it: what keeps it from loading (here, it is no
// library at all) is named in the loader's words.
TEST_F(Registration, DoctorSaysWhyTheDialogModuleCannotBeLoaded) {
  const fs::path kolvane = home / "kolvane";
  // The program is copied into the scratch home so that the broken module can lie beside it
  // without touching the built one.
  fs::copy_file(KOLVANE_CLI_PATH, kolvane);
  const std::string module = (home / "libkolvane_dialogs_qt.so").string();
  std::ofstream(module) << "not an ELF file";
  // Started by its own path, since Kolvane() would run the built program and find the module next
  // to that.
  auto r = RunProcess(kolvane.string(), {"doctor", "--root", (home / "root").string()});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  // The end of the line is taken from the loader itself, as its wording can differ from one system
  // to another. No settings are written here, so it is this line, more than the exit code, that
  // shows the module was tried.
  const std::string line = "FAIL  dialog module: cannot load " + module + ": " +
                           kolvane::test::LoaderSays(module) + "\n      fix: ";
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kolvane::cli::test

namespace kolvane::cli::test {
namespace {

// Without KOLVANE_CONFIG the banks' own files count too (the system's folder is one of the
// test's own, in a mount namespace): doctor checks each, and names an origin two banks list.
TEST_F(Registration, DoctorChecksEachBanksFileAndNamesAnOriginTwoBanksList) {
  PutCard(0);
  // SetUp points this variable at a single file, which would keep the banks' own files out of the
  // run.
  unsetenv("KOLVANE_CONFIG");
  const fs::path etc = home / "etc";
  fs::create_directories(etc / "banks.d");
  // The owner-only mode is set on every write; the expected line for alpha repeats it as "mode
  // 0600".
  auto bankFile = [&](const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    chmod(file.c_str(), 0600);
  };
  // The same file goes by two names: the test writes it under etc in the scratch home, and doctor,
  // inside the namespace, sees and prints it under /etc/kolvane.
  const fs::path alpha = "/etc/kolvane/banks.d/alpha.conf";  // as the namespace shows it
  // Beta lies in the user's configuration folder, so the two banks come from different places and
  // a shared origin has to be found across both.
  const fs::path beta = home / "config/kolvane/banks.d/beta.conf";
  bankFile(etc / "banks.d/alpha.conf",
           "master_key = A0340E142F4991D7C39F7F2044B543E8\nallowed_origins = https://a.example\n");
  ASSERT_EQ(Kolvane({"register"}).exitCode, 0);
  // The script takes the folder to show as /etc/kolvane first, then the command to run with its
  // arguments.
  auto doctor = [&] {
    return RunProcess(
        KOLVANE_SOURCE_DIR "/tests/support/with_own_etc_kolvane.sh",
        {etc.string(), KOLVANE_CLI_PATH, "doctor", "--root", (home / "root").string()});
  };
  struct Case {
    std::string name;
    std::string betaText;
    int exitCode;
    std::vector<std::string> lines;  // each followed by its fix when it is a FAIL
  } cases[] = {
      {.name = "two sound banks and no main file",
       .betaText = "master_key = B07FA72FFB3E5E71C3609D70B91BF23C\nallowed_origins = "
                   "https://b.example\n",
       .exitCode = 0,
       .lines = {"ok    bank alpha: " + alpha.string() + " (mode 0600",
                 "ok    bank alpha origin: https://a.example",
                 "ok    bank beta master key: present",
                 "ok    bank beta origin: https://b.example"}},
      {.name = "a bank without its key",
       .betaText = "allowed_origins = https://b.example\n",
       .exitCode = 1,
       .lines = {"FAIL  bank beta master key: no master_key in " + beta.string()}},
      {.name = "an origin two banks list",
       .betaText = "master_key = B07FA72FFB3E5E71C3609D70B91BF23C\nallowed_origins = "
                   "https://b.example https://a.example\n",
       .exitCode = 1,
       .lines = {"FAIL  settings: the origin https://a.example is listed by both bank alpha (" +
                 alpha.string() + ") and bank beta (" + beta.string() + ")"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bankFile(beta, c.betaText);
    auto r = doctor();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    for (const auto& line : c.lines) {
      // Each line is searched from the start of the output, so here their order does not matter.
      size_t at = r.out.find(line);
      ASSERT_NE(at, std::string::npos) << line << "\n" << r.out << r.err;
      if (line.rfind("FAIL", 0) == 0) {
        EXPECT_EQ(r.out.find("      fix: ", at), r.out.find('\n', at) + 1) << r.out;
      }
    }
  }
}

}  // namespace
}  // namespace kolvane::cli::test
