// kolvane doctor's browser lines: the host manifests, the browsers installed, the extension.
#include "host/cli/doctor_browsers.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "host/cli/browser_presence.h"
#include "host/cli/manifest_files.h"

namespace kolvane::cli {
namespace {

// Whether a manifest at `path` lets Kolvane's extension, and no other, start a host (looked for
// below `root`); the reason when not.
std::string ManifestProblem(Family family, const std::string& path, const std::string& root) {
  // A file that exists but cannot be read leaves the text empty, so it goes through the same check
  // as a manifest with nothing in it.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The other overload judges the manifest's text and hands the host path it names to this
  // callback, which answers "" for a good one. The path is written as the browser will see it, so
  // `root` goes in front for the test alone: with root /mnt/img, /usr/bin/kolvane-host is tested
  // as /mnt/img/usr/bin/kolvane-host. The absolute test must come first, as root + host would
  // otherwise run two names together.
  return ManifestProblem(family, text.str(), [&](const std::string& host) -> std::string {
    if (host.empty() || host[0] != '/') return "its path is not absolute";
    if (access((root + host).c_str(), X_OK) != 0) return root + host + " is not executable";
    return "";
  });
}

// The fix names one browser even where several share the folder, because registering the first
// writes the manifest that all of them read: "chrome, brave" gives "--browser chrome". Without a
// comma, find returns npos and substr keeps the whole text.
std::string RegisterCommand(const std::string& browsers, bool system, const std::string& root) {
  return "kolvane register --browser " + browsers.substr(0, browsers.find(',')) +
         (system ? " --system" : "") + (root.empty() ? "" : " --root " + root);
}

// What a sandbox lets the browser do with a native messaging host, and what the cardholder can
// do instead.
void ReportSandboxed(Report& report, const Browser& browser, const Installation& installation) {
  // Flatpak is tested before the family because its answer is the same for both families; with
  // Snap the family decides, as Firefox has a way through the portal.
  const std::string description = browser.description;
  const std::string fix = "bank with " + description +
                          " installed from a .deb package, or with Debian's own browsers "
                          "(apt install chromium firefox-esr)";
  if (installation.kind == Installation::Kind::Flatpak) {
    report.Item(Verdict::Warn, browser.name,
                description + " from Flatpak (" + installation.path +
                    ") cannot start kolvane-host: its sandbox reads no host manifest of this "
                    "system and starts no program outside it (only a wrapper through "
                    "flatpak-spawn --host gets around that, and lets the browser run any "
                    "program as you)",
                fix);
  } else if (browser.family == Family::Firefox) {
    report.Item(Verdict::Warn, browser.name,
                description + " from Snap (" + installation.path +
                    ") starts a host outside its sandbox only through the desktop's "
                    "WebExtensions portal (xdg-desktop-portal, where the desktop has it), and "
                    "asks you first; without the portal it cannot start kolvane-host",
                "when Firefox asks whether the extension may start kolvane.vorn, allow it; "
                "where it never asks, " +
                    fix);
  } else {
    report.Item(Verdict::Warn, browser.name,
                description + " from Snap (" + installation.path +
                    ") cannot start kolvane-host: its sandbox starts no program from outside "
                    "the snap",
                fix);
  }
}

// Reports on the profiles, not on the manifests, and warns at worst: a missing extension does not
// make doctor fail.
void ReportExtension(Report& report, const Browser& browser) {
  const std::string item = std::string(browser.name) + " extension";
  const std::string description = browser.description;
  const ExtensionPresence presence = FindExtension(browser);
  switch (presence.state) {
    case ExtensionPresence::State::Installed:
      report.Item(Verdict::Ok, item, "installed in " + presence.where);
      break;
    case ExtensionPresence::State::Disabled:
      report.Item(Verdict::Warn, item, "turned off in " + presence.where,
                  "turn it on in " + description + "'s extensions page");
      break;
    case ExtensionPresence::State::Absent:
      report.Item(Verdict::Warn, item, "not installed in " + presence.where,
                  "add the Kolvane extension to " + description);
      break;
    // Without a profile there is nothing to search, so this is kept apart from Absent, and the fix
    // has the browser create a profile first.
    case ExtensionPresence::State::Unknown:
      report.Item(Verdict::Warn, item, "unknown: no profile in " + presence.where,
                  "start " + description + " once, then add the Kolvane extension to it");
      break;
  }
}

}  // namespace

// Works in two passes that must stay in this order: the first judges the manifests on disk and
// keeps each result under its path, the second looks up those paths for each browser found. Faulty
// manifests are reported as failures in the first pass, browsers that cannot use one as warnings
// in the second.
void CheckBrowsers(Report& report, const std::string& root) {
  std::vector<const Browser*> all;
  for (const Browser& browser : Browsers()) all.push_back(&browser);
  // Each manifest once, however many browsers read it; its fault, or "" when it is sound.
  std::map<std::string, std::string> sound;
  // Per-user folders hang off the real home folder, so `root` applies to the system-wide places
  // alone. The second pass must build its paths with the same rule, or its lookups in `sound`
  // would miss.
  for (bool system : {false, true}) {
    const std::string where = system ? root : "";
    for (const ManifestPlace& place : PlacesFor(all, system, where)) {
      const std::string path = place.path();
      // A missing manifest is no fault by itself, since one sound place is enough for a browser.
      // Skipped here, it also gets no entry in `sound`.
      if (access(path.c_str(), F_OK) != 0) continue;
      const std::string item = place.browsers + " host manifest";
      const std::string problem = ManifestProblem(place.family, path, where);
      sound[path] = problem;
      if (problem.empty())
        report.Item(Verdict::Ok, item, path);
      else
        report.Item(Verdict::Fail, item, path + ": " + problem,
                    RegisterCommand(place.browsers, system, where));
    }
  }
  bool anyInstalled = false;
  for (const Browser& browser : Browsers()) {
    for (const Installation& installation : FindInstallations(browser, root)) {
      // Set before the sandbox test, so a system with nothing but a Snap or Flatpak browser is not
      // told that none was found.
      anyInstalled = true;
      // For a sandboxed browser neither a sound manifest nor the extension settles whether the
      // host starts, so its own warning stands in for both lines.
      if (installation.kind != Installation::Kind::Native) {
        ReportSandboxed(report, browser, installation);
        continue;
      }
      // The first sound manifest wins, per-user before system-wide; the through.empty() test keeps
      // later ones from replacing it. With a faulty per-user file and a sound system-wide one, the
      // line names the system-wide file.
      std::string through;
      for (bool system : {false, true})
        for (const ManifestPlace& place : PlacesFor({&browser}, system, system ? root : ""))
          if (auto it = sound.find(place.path());
              through.empty() && it != sound.end() && it->second.empty())
            through = place.path();
      const std::string seen = std::string(browser.description) + " (" + installation.path + ")";
      if (through.empty())
        report.Item(Verdict::Warn, browser.name,
                    seen + " cannot start kolvane-host: no sound manifest in the folders it reads",
                    std::string("kolvane register --browser ") + browser.name);
      else
        report.Item(Verdict::Ok, browser.name, seen + " can start kolvane-host through " + through);
      ReportExtension(report, browser);
    }
  }
  // A warning and not a failure: the manifests can be sound before a browser is installed.
  if (!anyInstalled) {
    std::string names;
    for (const Browser& browser : Browsers())
      names += std::string(names.empty() ? "" : ", ") + browser.description;
    report.Item(Verdict::Warn, "browsers", "none found installed (looked for " + names + ")",
                "install the browser you bank with from a .deb package");
  }
  // none_of is true for an empty map, so having no manifest at all fails here just as having only
  // faulty ones does.
  if (std::none_of(sound.begin(), sound.end(), [](const auto& m) { return m.second.empty(); }))
    report.Item(Verdict::Fail, "browsers", "no browser can start kolvane-host", "kolvane register");
}

}  // namespace kolvane::cli
