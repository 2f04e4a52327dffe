// kolvane register, unregister and doctor across the browsers, in a scratch home and a scratch
// root: each browser's own folders, and what doctor finds of the browsers installed there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "run_process.h"

namespace kolvane::cli::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the built command line program as a child process and judges it by its exit code, its
// printed text and the manifest files it leaves on disk. The fixture points the environment at a
// scratch home, and system-wide commands get a scratch root through --root, so both kinds of
// manifest land below one folder that can be searched as a whole. One test walks a table of
// browser folders through register and unregister; the other plants browsers, manifests and
// profiles, then matches doctor's lines in order. Cases share the scratch folder, so Fresh() has
// to run before anything is planted for the next one.
constexpr char kChromiumOrigin[] = "chrome-extension://ncjdnoddflldaaeohgflbgnlgmpgdmke/";
constexpr char kChromiumId[] = "ncjdnoddflldaaeohgflbgnlgmpgdmke";
constexpr char kFirefoxId[] = "vorn@kolvane.example";
constexpr char kPackagedHost[] = "/usr/lib/kolvane/kolvane-host";
// Without --host, register is expected to name the host in the program's own folder: a CLI at
// /b/kolvane gives /b/kolvane-host.
const std::string kHostBesideTheCli = fs::path(KOLVANE_CLI_PATH).parent_path() / "kolvane-host";

// A file that cannot be opened reads as an empty string, which json::parse then rejects with an
// exception, so a missing manifest still fails the test that reads it.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Browsers : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's inside the string it is given, so pattern holds the real folder name
  // only after the call. The old environment is saved before the first setenv, since afterwards
  // there would be nothing left to put back.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kolvane-browsers-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch = pattern;
    home = scratch / "home";
    root = scratch / "root";
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PATH"}) {
      const char* value = getenv(name);
      // An unset variable is kept as nullopt, apart from one set to an empty string, so that
      // TearDown can unset it again.
      saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    setenv("HOME", home.c_str(), 1);
    // The configuration folder is home/config rather than the usual ~/.config, which is why the
    // per-user paths in kFolders begin with home/config.
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    unsetenv("XDG_DATA_HOME");  // ~/.local/share
    // A fixed PATH keeps the search for browsers independent of the machine's own. The cases that
    // speak of PATH plant their programs in usr/bin below the scratch root.
    setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    Fresh();
  }
  // The environment belongs to the whole test process, so what SetUp changed must be undone before
  // another test runs.
  void TearDown() override {
    for (const auto& [name, value] : saved)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    fs::remove_all(scratch);
  }
  // Empties both trees but keeps the scratch folder itself, because the paths and environment
  // variables made in SetUp go on pointing into it.
  void Fresh() {
    fs::remove_all(home);
    fs::remove_all(root);
    fs::create_directories(home);
    fs::create_directories(root);
  }
  static ProcessResult Kolvane(const std::vector<std::string>& args) {
    return RunProcess(KOLVANE_CLI_PATH, args);
  }
  // Every kolvane.vorn.json below the scratch folder, by its path there.
  std::set<std::string> Manifests() const {
    std::set<std::string> found;
    // The search covers home and root together, so a manifest written to an unexpected folder
    // shows up as an extra entry in the set and fails the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(scratch))
      if (entry.path().filename() == "kolvane.vorn.json")
        found.insert(fs::relative(entry.path(), scratch).string());
    return found;
  }
  void Program(const fs::path& path, fs::perms perms = fs::perms(0755)) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
  }
  // Creates the missing parent folders first, because an ofstream does not create them and would
  // write nothing without an error. An existing file is replaced.
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  fs::path scratch, home, root;
  std::map<std::string, std::optional<std::string>> saved;
};

// The folders each browser reads, as the browsers' makers publish them (Brave and Vivaldi have no
// system folder of their own: they read Google Chrome's and Chromium's).
struct Folders {
  std::string browser;
  std::string user;    // below the scratch folder
  std::string system;  // below the scratch root, itself below the scratch folder
};
// The six rows have six different user folders but only four system folders, as chromium shares
// with vivaldi and chrome with brave. Registering all of them therefore leaves six manifests per
// user, four system-wide, and five with lib64, where Firefox gets a second one.
const std::vector<Folders> kFolders = {
    {"chromium", "home/config/chromium/NativeMessagingHosts",
     "etc/chromium/native-messaging-hosts"},
    {"chrome", "home/config/google-chrome/NativeMessagingHosts",
     "etc/opt/chrome/native-messaging-hosts"},
    {"edge", "home/config/microsoft-edge/NativeMessagingHosts",
     "etc/opt/edge/native-messaging-hosts"},
    {"brave", "home/config/BraveSoftware/Brave-Browser/NativeMessagingHosts",
     "etc/opt/chrome/native-messaging-hosts"},
    {"vivaldi", "home/config/vivaldi/NativeMessagingHosts", "etc/chromium/native-messaging-hosts"},
    {"firefox", "home/.mozilla/native-messaging-hosts", "usr/lib/mozilla/native-messaging-hosts"},
};

// In each mode every browser is first registered and unregistered alone on an empty tree, and its
// paths are gathered into one set. That set is then what registering "all" must produce, so the
// expectation for "all" comes from the single runs and needs no table of its own.
TEST_F(Browsers, RegisterWritesEachBrowsersOwnManifestsAndUnregisterRemovesThem) {
  struct Mode {
    std::string name;
    bool system;
    bool lib64;  // the scratch root's library folder is /usr/lib64
  };
  const std::vector<Mode> modes = {
      {"per user", false, false}, {"system-wide", true, false}, {"system-wide, lib64", true, true}};
  for (const Mode& mode : modes) {
    const bool system = mode.system;
    // Firefox alone gains a second path with lib64: the copy under usr/lib64 comes in addition to
    // the one under usr/lib and does not replace it.
    auto expected = [&](const Folders& f) {
      std::set<std::string> paths = {(system ? "root/" + f.system : f.user) + "/kolvane.vorn.json"};
      if (mode.lib64 && f.browser == "firefox")
        paths.insert("root/usr/lib64/mozilla/native-messaging-hosts/kolvane.vorn.json");
      return paths;
    };
    // The per-user mode passes neither --root nor --host, so it exercises the defaults. The host
    // is given to register only, since unregister has no manifest to fill in.
    auto run = [&](const std::string& command, const std::string& browser) {
      std::vector<std::string> args = {command, "--browser", browser};
      if (system) args.insert(args.end(), {"--system", "--root", root.string()});
      if (system && command == "register") args.insert(args.end(), {"--host", kPackagedHost});
      return Kolvane(args);
    };
    std::set<std::string> all;
    for (const Folders& f : kFolders) {
      SCOPED_TRACE(mode.name + ": " + f.browser);
      Fresh();
      // A C library in usr/lib64 marks the root as one that uses that folder; an empty file is
      // enough. It has to be written after Fresh(), which deletes the root.
      if (mode.lib64) Write(root / "usr/lib64/libc.so.6", "");
      auto r = run("register", f.browser);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(Manifests(), expected(f));
      for (const auto& path : expected(f)) {
        all.insert(path);
        const json m = json::parse(Read(scratch / path));
        EXPECT_EQ(m["name"], "kolvane.vorn");
        EXPECT_EQ(m["type"], "stdio");
        // The system manifest must hold the host path exactly as given, without the scratch root
        // in front, because a package is built below one root and used below another.
        EXPECT_EQ(m["path"], system ? kPackagedHost : kHostBesideTheCli);
        if (f.browser == "firefox") {
          EXPECT_EQ(m["allowed_extensions"], json({kFirefoxId}));
          EXPECT_FALSE(m.contains("allowed_origins"));
        } else {
          EXPECT_EQ(m["allowed_origins"], json({kChromiumOrigin}));
          EXPECT_FALSE(m.contains("allowed_extensions"));
        }
        // The output must name the full path of each file written, not only the browser.
        EXPECT_NE(r.out.find(scratch.string() + "/" + path), std::string::npos) << r.out;
      }
      r = run("unregister", f.browser);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      // The whole scratch tree is searched again, so a copy left in a second folder, such as the
      // lib64 one, is noticed too.
      EXPECT_EQ(Manifests(), std::set<std::string>());
    }
    SCOPED_TRACE(mode.name + ": all");
    Fresh();
    if (mode.lib64) Write(root / "usr/lib64/libc.so.6", "");
    auto r = run("register", "all");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Manifests(), all);
    // A folder two browsers read is written once, and says whose it is.
    if (system) {
      EXPECT_NE(r.out.find("chrome, brave: wrote "), std::string::npos) << r.out;
    }
    r = run("unregister", "all");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Manifests(), std::set<std::string>());
  }
}

// What doctor says of each browser it finds below the scratch root: whether it can start the
// host, and whether the extension is in its profiles; Snap and Flatpak ones for what they are.
TEST_F(Browsers, DoctorSaysOfEachBrowserInstalledWhetherItCanStartTheHostAndHasTheExtension) {
  const std::string R = root.string();
  const std::string H = home.string();
  // Builds the part of a profile's preferences that lists extensions by id. The "other" entry is
  // there so that merely having some extension does not pass for having this one.
  auto chromiumPreferences = [](const json& entry) {
    return json({{"extensions", {{"settings", {{kChromiumId, entry}, {"other", json::object()}}}}}})
        .dump();
  };
  auto firefoxAddons = [](const json& addons) { return json({{"addons", addons}}).dump(); };
  // The manifest names the host without the root, so the stub is planted below the root, where
  // doctor --root is to find it. An ASSERT inside a lambda leaves only the lambda: the failure is
  // recorded and the case goes on.
  auto registerSystem = [&](const std::string& browser) {
    Program(root / "usr/lib/kolvane/kolvane-host");
    ASSERT_EQ(Kolvane({"register", "--browser", browser, "--system", "--root", R, "--host",
                       kPackagedHost})
                  .exitCode,
              0);
  };
  struct Case {
    std::string name;
    // Kept as a function because it must run after Fresh(); planting while the table is being
    // built would be wiped before doctor ran.
    std::function<void()> make;
    std::vector<std::string> lines;   // each found, in this order
    std::vector<std::string> absent;  // none found
  };
  const std::vector<Case> cases = {
      {"nothing installed",
       [] {},
       {"warn  browsers: none found installed (looked for Chromium, Google Chrome, Microsoft "
        "Edge, Brave, Vivaldi, Firefox)\n      fix: "},
       {"ok    chromium:"}},
      {"Chromium on PATH, registered for the user, the extension in one profile of two",
       [&] {
         Program(root / "usr/bin/chromium");
         ASSERT_EQ(Kolvane({"register", "--browser", "chromium"}).exitCode, 0);
         // A null entry, as in Profile 1, does not count as installed. The expected line ends
         // right after "Default", which proves that the second profile is not named.
         Write(home / "config/chromium/Default/Preferences", chromiumPreferences({{"state", 1}}));
         Write(home / "config/chromium/Profile 1/Preferences", chromiumPreferences(nullptr));
       },
       {"ok    chromium: Chromium (" + R + "/usr/bin/chromium) can start kolvane-host through " +
            H + "/config/chromium/NativeMessagingHosts/kolvane.vorn.json\n",
        "ok    chromium extension: installed in Default\n"},
       {"browsers: none found"}},
      {"Google Chrome at its install path, registered system-wide, the extension in Secure "
       "Preferences",
       [&] {
         Program(root / "opt/google/chrome/chrome");
         registerSystem("chrome");
         // The extension appears only in Secure Preferences while Preferences is an empty object,
         // so doctor has to look at both files.
         Write(home / "config/google-chrome/Profile 1/Secure Preferences",
               chromiumPreferences(json::object()));
         Write(home / "config/google-chrome/Profile 1/Preferences", "{}");
       },
       {"ok    chrome: Google Chrome (" + R +
            "/opt/google/chrome/chrome) can start "
            "kolvane-host through " +
            R + "/etc/opt/chrome/native-messaging-hosts/kolvane.vorn.json\n",
        "ok    chrome extension: installed in Profile 1\n"},
       {}},
      {"Brave reads Google Chrome's system manifest; no profile yet",
       [&] {
         Program(root / "opt/brave.com/brave/brave");
         // Chrome is registered and Brave is not, yet Brave must be reported as able to start the
         // host, through the folder the two share.
         registerSystem("chrome");
       },
       {"ok    brave: Brave (" + R +
            "/opt/brave.com/brave/brave) can start kolvane-host "
            "through " +
            R + "/etc/opt/chrome/native-messaging-hosts/kolvane.vorn.json\n",
        "warn  brave extension: unknown: no profile in " + H +
            "/config/BraveSoftware/Brave-Browser\n      fix: "},
       {}},
      {"Edge installed and not registered, its profile without the extension",
       [&] {
         Program(root / "usr/bin/microsoft-edge");
         // Registering Chromium leaves a sound manifest in a folder Edge does not read, so it must
         // not count for Edge.
         ASSERT_EQ(Kolvane({"register", "--browser", "chromium"}).exitCode, 0);
         // The extensions object has no settings in it; that reads as "not installed", unlike a
         // browser without any profile, whose answer is "unknown".
         Write(home / "config/microsoft-edge/Default/Preferences", "{\"extensions\": {}}");
       },
       {"warn  edge: Microsoft Edge (" + R +
            "/usr/bin/microsoft-edge) cannot start "
            "kolvane-host: no sound manifest in the folders it reads\n      fix: kolvane register "
            "--browser "
            "edge\n",
        "warn  edge extension: not installed in Default\n      fix: "},
       {"ok    edge:"}},
      {"Vivaldi whose manifest names a host that is gone, the extension turned off",
       [&] {
         Program(root / "opt/vivaldi/vivaldi");
         ASSERT_EQ(
             Kolvane({"register", "--browser", "vivaldi", "--host", "/nonexistent/host"}).exitCode,
             0);
         // A non-empty list of disable reasons makes an installed extension count as turned off.
         Write(home / "config/vivaldi/Default/Preferences",
               chromiumPreferences({{"disable_reasons", {1}}}));
       },
       {"FAIL  vivaldi host manifest: " + H +
            "/config/vivaldi/NativeMessagingHosts/"
            "kolvane.vorn.json: /nonexistent/host is not executable\n",
        "warn  vivaldi: Vivaldi (" + R + "/opt/vivaldi/vivaldi) cannot start kolvane-host",
        "warn  vivaldi extension: turned off in Default\n      fix: "},
       {}},
      {"Firefox ESR on PATH, registered for the user, the add-on active in one profile",
       [&] {
         Program(root / "usr/bin/firefox-esr");
         ASSERT_EQ(Kolvane({"register", "--browser", "firefox"}).exitCode, 0);
         // Another active add-on comes first in the list, so the match has to be made by id and
         // not by position.
         Write(home / ".mozilla/firefox/a1.default-esr/extensions.json",
               firefoxAddons({{{"id", "other@example"}, {"active", true}},
                              {{"id", kFirefoxId}, {"active", true}}}));
         Write(home / ".mozilla/firefox/b2.work/extensions.json", firefoxAddons(json::array()));
       },
       {"ok    firefox: Firefox (" + R + "/usr/bin/firefox-esr) can start kolvane-host through " +
            H + "/.mozilla/native-messaging-hosts/kolvane.vorn.json\n",
        "ok    firefox extension: installed in a1.default-esr\n"},
       {}},
      {"Firefox at its install path, the add-on there but not active, another profile unread",
       [&] {
         Program(root / "usr/lib/firefox/firefox");
         Write(home / ".mozilla/firefox/a1.default/extensions.json",
               firefoxAddons({{{"id", kFirefoxId}, {"active", false}}}));
         // One profile that is not valid JSON must not hide what the other profile says.
         Write(home / ".mozilla/firefox/b2.broken/extensions.json", "not json");
       },
       {"warn  firefox: Firefox (" + R + "/usr/lib/firefox/firefox) cannot start kolvane-host",
        "warn  firefox extension: turned off in a1.default\n      fix: "},
       {}},
      {"a file of a browser's name that is not executable is no browser",
       [&] { Program(root / "usr/bin/chromium", fs::perms(0644)); },
       {"warn  browsers: none found installed"},
       {"chromium: Chromium"}},
      {"Chromium from Snap",
       [&] {
         Program(root / "snap/bin/chromium");
         // Even a good registration does not help a Snap browser, so the sandbox is what doctor
         // reports, and its profiles are not mentioned at all.
         ASSERT_EQ(Kolvane({"register", "--browser", "chromium"}).exitCode, 0);
       },
       {"warn  chromium: Chromium from Snap (" + R +
        "/snap/bin/chromium) cannot start "
        "kolvane-host: its sandbox starts no program from outside the snap\n      fix: bank with "
        "Chromium installed from a .deb package"},
       {"ok    chromium:", "chromium extension"}},
      {"Firefox from Snap",
       [&] { Program(root / "snap/bin/firefox"); },
       {"warn  firefox: Firefox from Snap (" + R +
        "/snap/bin/firefox) starts a host outside its "
        "sandbox only through the desktop's WebExtensions portal"},
       {"firefox extension"}},
      {"Brave from Flatpak, system-wide, beside a Brave of its own",
       [&] {
         // Both copies of Brave must be reported, the ordinary one first and then the Flatpak one;
         // finding the first does not end the search.
         fs::create_directories(root / "var/lib/flatpak/app/com.brave.Browser/current");
         Program(root / "usr/bin/brave-browser");
       },
       {"warn  brave: Brave (" + R + "/usr/bin/brave-browser) cannot start kolvane-host",
        "warn  brave: Brave from Flatpak (" + R +
            "/var/lib/flatpak/app/com.brave.Browser) "
            "cannot start kolvane-host: its sandbox reads no host manifest of this system"},
       {}},
      {"Firefox from Flatpak, the user's",
       [&] { fs::create_directories(home / ".local/share/flatpak/app/org.mozilla.firefox"); },
       {"warn  firefox: Firefox from Flatpak (" + H +
        "/.local/share/flatpak/app/"
        "org.mozilla.firefox) cannot start kolvane-host"},
       {"browsers: none found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.make();
    // Only the text is compared, not the exit code: this fixture sets up no settings and no card
    // reader.
    auto r = Kolvane({"doctor", "--root", R});
    size_t at = 0;
    for (const auto& line : c.lines) {
      // Each search starts where the last match ended, so lines that are all present but in the
      // wrong order fail. A line that is not found leaves the position alone, and the rest are
      // still checked from the last match.
      size_t found = r.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << line << "\nin:\n" << r.out;
      if (found != std::string::npos) at = found + line.size();
    }
    for (const auto& text : c.absent)
      EXPECT_EQ(r.out.find(text), std::string::npos) << text << "\nin:\n" << r.out;
  }
}

}  // namespace
}  // namespace kolvane::cli::test
