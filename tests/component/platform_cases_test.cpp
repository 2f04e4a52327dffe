// The rows of platform_cases.json, which the Wine tests of Kolvane.DLL run too: the same calls,
// dialog steps and card faults give the same codes, card commands, prompts and message boxes on
// both platforms.
#include <algorithm>
#include <fstream>

#include "kolvane-card/card_commands.h"
#include "operation_fixture.h"

#ifndef KOLVANE_PLATFORM_CASES
#error "KOLVANE_PLATFORM_CASES must name the shared table of operation rows"
#endif

namespace kolvane::test {
namespace {

using json = nlohmann::json;

const json& Cases() {
  static const json cases = [] {
    std::ifstream in(KOLVANE_PLATFORM_CASES);
    return json::parse(in)["cases"];
  }();
  return cases;
}

class PlatformCase : public OperationTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(PlatformCase, GivesTheSameCodeCommandsAndDialogsAsUnderWine) {
  const json& c = Cases()[GetParam()];
  SCOPED_TRACE(c["name"].get<std::string>());
  if (c.value("cardOut", false)) RemoveCard(0);
  if (c.contains("fault")) {
    std::string error;
    ASSERT_EQ(tools::RunCardCommand(Card(0), c["fault"], error), tools::CommandOutcome::kDone)
        << error;
  }
  StartHost(c["steps"]);
  const bool checkCard = c["checkCard"];
  if (c["call"] == "Login") {
    Send("Login", {wrappedKey, checkCard});
  } else {
    Send("GenerateTAC", {"0001", "0002", kGenTac, kConfirm, "822", wrappedKey, checkCard});
  }
  json r = c.value("swap", false) ? ReinsertUntilAnswered() : Receive();
  EXPECT_EQ(r["value"], Code(std::stoul(c["code"].get<std::string>(), nullptr, 16))) << r.dump();
  EXPECT_EQ(CardCommands().size(), c["commands"].get<size_t>());

  auto dialogs = DialogLog();
  if (c.contains("prompt")) {
    const json& want = c["prompt"];
    // The notice runs on a thread of its own and logs when it ends, which may come after the
    // PIN dialog that follows it: find it by its kind, not by its place.
    auto prompt = std::find_if(dialogs.begin(), dialogs.end(),
                               [&](const json& d) { return d["dialog"] == want["dialog"]; });
    ASSERT_NE(prompt, dialogs.end()) << "no " << want["dialog"] << " dialog";
    EXPECT_EQ((*prompt)["prompt"], want["text"]);
    EXPECT_EQ((*prompt)["result"], want["result"]);
  }
  if (c.contains("message")) {
    const json& want = c["message"];
    ASSERT_FALSE(dialogs.empty());
    const json& box = dialogs.back();
    EXPECT_EQ(box["dialog"], "message");
    EXPECT_EQ(box["caption"], want["caption"]);
    EXPECT_EQ(box["icon"], want["icon"]);
    const std::string text = box["text"];
    if (want.contains("text")) {
      EXPECT_EQ(text, want["text"]);
    } else {
      // The system's message table ends its lines with CR LF.
      ASSERT_GE(text.size(), 2u);
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, PlatformCase, ::testing::Range(size_t{0}, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string n = Cases()[info.param]["name"];
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace kolvane::test
