/*
 * Holds the fixed table of supported browsers and the helpers that turn a command-line choice into
 * entries of it. The table is built on the first call and stays in place until the program exits,
 * so spans and Browser pointers handed out remain valid for callers. The usage text is built from
 * the same rows the choice is matched against, so a new row is accepted and listed without another
 * change here.
 */
#include "host/cli/browsers.h"

#include <cstring>

namespace kolvane::cli {

std::span<const Browser> Browsers() {
  static const Browser kBrowsers[] = {
      {"chromium",
       "Chromium",
       Family::Chromium,
       "chromium",
       "/etc/chromium/native-messaging-hosts",
       {"chromium", "chromium-browser"},
       {"/usr/lib/chromium/chromium"},
       "chromium",
       "org.chromium.Chromium"},
      {"chrome",
       "Google Chrome",
       Family::Chromium,
       "google-chrome",
       "/etc/opt/chrome/native-messaging-hosts",
       {"google-chrome", "google-chrome-stable"},
       {"/opt/google/chrome/chrome"},
       nullptr,
       "com.google.Chrome"},
      {"edge",
       "Microsoft Edge",
       Family::Chromium,
       "microsoft-edge",
       "/etc/opt/edge/native-messaging-hosts",
       {"microsoft-edge", "microsoft-edge-stable"},
       {"/opt/microsoft/msedge/msedge"},
       nullptr,
       "com.microsoft.Edge"},
      {"brave",
       "Brave",
       Family::Chromium,
       "BraveSoftware/Brave-Browser",
       "/etc/opt/chrome/native-messaging-hosts",
       {"brave-browser", "brave"},
       {"/opt/brave.com/brave/brave"},
       "brave",
       "com.brave.Browser"},
      {"vivaldi",
       "Vivaldi",
       Family::Chromium,
       "vivaldi",
       "/etc/chromium/native-messaging-hosts",
       {"vivaldi", "vivaldi-stable"},
       {"/opt/vivaldi/vivaldi"},
       "vivaldi",
       "com.vivaldi.Vivaldi"},
      {"firefox",
       "Firefox",
       Family::Firefox,
       ".mozilla",
       "/usr/lib/mozilla/native-messaging-hosts",
       {"firefox", "firefox-esr"},
       {"/usr/lib/firefox/firefox", "/usr/lib/firefox-esr/firefox-esr"},
       "firefox",
       "org.mozilla.firefox"},
  };
  return kBrowsers;
}

bool ParseBrowsers(const char* name, std::vector<const Browser*>& out) {
  // Cleared first, so a false return leaves `out` empty and not with a caller's earlier entries.
  out.clear();
  // Null is tested before strcmp, which must not get it. The match is exact: "chrome" gives one
  // entry, "all" six, "Chrome" none.
  for (const Browser& browser : Browsers())
    if (!name || std::strcmp(name, "all") == 0 || std::strcmp(name, browser.name) == 0)
      out.push_back(&browser);
  return !out.empty();
}

std::string BrowserChoices() {
  std::string choices;
  // Each name brings its own bar, so "all" can follow directly.
  for (const Browser& browser : Browsers()) choices += std::string(browser.name) + "|";
  return choices + "all";
}

}  // namespace kolvane::cli
