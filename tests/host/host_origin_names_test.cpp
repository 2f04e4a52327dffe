// Listed origins whose host names are outside ASCII, against the ASCII form browsers send.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host_process.h"

namespace kolvane::test {
namespace {

using json = nlohmann::json;

bool MapsIcu(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libicuuc") != std::string::npos;
}

TEST(HostOriginNames, EitherFormOfAListedNameMatchesWhatTheBrowserSends) {
  struct Case {
    std::string listed;
    std::string sent;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"https://bücher.example", "https://xn--bcher-kva.example", true},
      {"https://BÜCHER.example:8443", "https://xn--bcher-kva.example:8443", true},
      {"https://xn--bcher-kva.example", "https://xn--bcher-kva.example", true},
      // Non-transitional, as browsers: ß stays a letter of its own.
      {"https://faß.example", "https://xn--fa-hia.example", true},
      {"https://faß.example", "https://fass.example", false},
      {"https://bücher.example", "https://bucher.example", false},
      {"https://bücher.example", "https://xn--bcher-kva.example.evil", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listed + " against " + c.sent);
    SettingsFile settings("allowed_origins = " + c.listed + "\n");
    HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
    json r = host.Call({{"id", 1}, {"call", "create"}, {"origin", c.sent}, {"top_origin", c.sent}});
    if (c.allowed)
      EXPECT_TRUE(r.contains("object")) << r.dump();
    else
      EXPECT_EQ(r["error"]["code"], "origin-not-allowed") << r.dump();
  }
}

// ICU is loaded for a name that needs it, and only then: a host with ASCII origins stays light.
TEST(HostOriginNames, AHostWithAsciiOriginsNeverLoadsIcu) {
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "a Unicode name listed" : "ASCII names only");
    SettingsFile settings(std::string("allowed_origins = https://bank.example") +
                          (unicode ? " https://bücher.example" : "") + "\n");
    HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
    json r = host.Call({{"id", 1},
                        {"call", "create"},
                        {"origin", "https://bank.example"},
                        {"top_origin", "https://bank.example"}});
    ASSERT_TRUE(r.contains("object")) << r.dump();
    EXPECT_EQ(MapsIcu(host.Pid()), unicode);
  }
}

}  // namespace
}  // namespace kolvane::test
