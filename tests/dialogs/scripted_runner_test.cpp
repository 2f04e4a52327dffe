/*
 * Runs the scripted dialog runner through whole conversations: a test writes its steps as JSON,
 * asks for dialogs, then checks both the returned values and the log the runner wrote. Steps are
 * used in script order, so the calls in a test must follow its script. The log is read back from
 * disk as one JSON object per line, and its exact line count is usually asserted first, which
 * guards the indexing that follows. Where a second thread ends or cancels a dialog, it is joined
 * before the log is read and before the locals it captured go away.
 */
#include "dialogs/scripted/scripted_dialog_runner.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace kolvane::dialogs {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class ScriptedRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel from sharing a script or a log.
    m_dir = fs::temp_directory_path() /
            ("kolvane-scripted-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::unique_ptr<DialogRunner> Runner(const json& steps) {
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before the runner is made.
    std::ofstream(m_dir / "script.json") << json{{"steps", steps}}.dump();
    return MakeScriptedDialogRunner((m_dir / "script.json").string(), LogPath());
  }
  std::string LogPath() const { return (m_dir / "log.jsonl").string(); }
  // Returns the raw text, so that a search for a secret covers the whole log, whatever key it
  // might appear under.
  std::string LogText() const {
    std::ifstream in(LogPath());
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<json> Log() const {
    std::vector<json> lines;
    std::ifstream in(LogPath());
    // A line that is not valid JSON makes parse throw and so fails the test; a missing log gives
    // an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }

  fs::path m_dir;
};

std::vector<unsigned char> Bytes(const PinBlock& b) { return {b.data(), b.data() + b.size()}; }

TEST_F(ScriptedRunner, ReaderChoiceAndLog) {
  auto runner = Runner(json::array({{{"dialog", "reader"}, {"choose", "Reader B"}},
                                    {{"dialog", "reader"}},
                                    {{"dialog", "reader"}, {"cancel", true}},
                                    {{"dialog", "reader"}, {"choose", "Nobody"}}}));
  // Deliberately not in sorted order: the dialog lists the readers sorted, but the returned index
  // refers to the caller's vector. "Reader A" is first in the dialog and yet comes back as 1.
  const std::vector<std::string> readers = {"Reader B", "Reader A"};
  EXPECT_EQ(runner->ChooseReader(readers), 0u);
  EXPECT_EQ(runner->ChooseReader(readers), 1u);  // preselected: the first in sorted order
  EXPECT_EQ(runner->ChooseReader(readers), std::nullopt);
  // A scripted name that is not among the readers cancels instead of falling back to the
  // preselected one.
  EXPECT_EQ(runner->ChooseReader(readers), std::nullopt);
  auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0]["dialog"], "reader");
  EXPECT_EQ(log[0]["result"], "ok");
  EXPECT_EQ(log[0]["readers"], json::array({"Reader A", "Reader B"}));
  EXPECT_EQ(log[0]["selected"], "Reader A");
  EXPECT_EQ(log[0]["chosen"], "Reader B");
  EXPECT_EQ(log[2]["result"], "cancel");
  EXPECT_EQ(log[3]["result"], "cancel");
}

TEST_F(ScriptedRunner, PinByKeypadAndKeyboardGivesBlock) {
  auto runner = Runner(json::array({{{"dialog", "pin"}, {"digits", "1234567"}},
                                    {{"dialog", "pin"}, {"digits", "1234567"}, {"keyboard", true}},
                                    {{"dialog", "pin"}, {"cancel", true}}}));
  // Two digits go in each byte, high half first, and the rest is filled with F up to 8 bytes:
  // 1234567 gives 12 34 56, then 7F for the odd last digit, then four FF.
  const std::vector<unsigned char> expected = {0x12, 0x34, 0x56, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
  // Pass 0 uses the keypad and an empty prompt, which the log shows replaced by the default text;
  // pass 1 types on the keyboard under its own prompt. Both must give the same block.
  for (int i = 0; i < 2; ++i) {
    PinBlock block;
    ASSERT_TRUE(runner->EnterPin(i == 0 ? "" : "請再次輸入晶片金融卡密碼:", block));
    EXPECT_EQ(Bytes(block), expected);
  }
  PinBlock untouched;
  EXPECT_FALSE(runner->EnterPin("", untouched));
  auto log = Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["prompt"], "請輸入晶片金融卡密碼:");
  EXPECT_EQ(log[1]["prompt"], "請再次輸入晶片金融卡密碼:");
  EXPECT_EQ(log[2]["result"], "cancel");
  // Neither the PIN nor the step's key for it may reach the log, so a step must not be echoed
  // there whole.
  EXPECT_EQ(LogText().find("1234567"), std::string::npos);
  EXPECT_EQ(LogText().find("digits"), std::string::npos);
}

TEST_F(ScriptedRunner, ShortPinWarnsAsMessageAndCancels) {
  auto runner = Runner(json::array(
      {{{"dialog", "pin"}, {"digits", "12345"}}, {{"dialog", "pin"}, {"digits", "12a456"}}}));
  PinBlock block;
  EXPECT_FALSE(runner->EnterPin("", block));
  EXPECT_FALSE(runner->EnterPin("", block));
  auto log = Log();
  // Two steps give three lines: the five-digit PIN logs its warning message before its own
  // cancelled result, while the PIN with a letter adds just one line.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0]["dialog"], "message");
  EXPECT_EQ(log[0]["text"], "用戶晶片金融卡密碼最少6碼，最大12碼");
  EXPECT_EQ(log[0]["caption"], "輸入用戶PIN碼");
  EXPECT_EQ(log[0]["icon"], "warning");
  EXPECT_EQ(log[1]["dialog"], "pin");
  EXPECT_EQ(log[1]["result"], "cancel");
  EXPECT_EQ(log[2]["result"], "cancel");
  EXPECT_EQ(LogText().find("12345"), std::string::npos);
}

TEST_F(ScriptedRunner, ConfirmAccounts) {
  auto runner = Runner(json::array({{{"dialog", "confirm"}},
                                    {{"dialog", "confirm"}, {"account", "1111"}},
                                    {{"dialog", "confirm"}, {"cancel", true}},
                                    {{"dialog", "confirm"}, {"account", "9999"}}}));
  // Unlike readers, accounts keep the caller's order, so "2222" is the preselected one and has
  // index 0.
  ConfirmRequest request{{"2222", "1111"}, "<table><tr><td>轉帳</td></tr></table>", 0x00FF0000};
  EXPECT_EQ(runner->ConfirmTransaction(request), 0u);
  EXPECT_EQ(runner->ConfirmTransaction(request), 1u);
  EXPECT_EQ(runner->ConfirmTransaction(request), std::nullopt);
  EXPECT_EQ(runner->ConfirmTransaction(request), std::nullopt);
  auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0]["prompt"], "請選擇轉出帳號：");
  EXPECT_EQ(log[0]["accounts"], json::array({"2222", "1111"}));
  EXPECT_EQ(log[0]["selected"], "2222");
  EXPECT_EQ(log[0]["page"], request.page);
  // The lowest byte of the colour is red and the third is blue, so 0x00FF0000 is logged as
  // #0000FF.
  EXPECT_EQ(log[0]["color"], "#0000FF");
  EXPECT_EQ(log[1]["chosen"], "1111");
  EXPECT_EQ(log[3]["result"], "cancel");
}

TEST_F(ScriptedRunner, CardPromptsEndByCardEnterOrTimeout) {
  auto runner = Runner(json::array({{{"dialog", "reinsert"}},
                                    {{"dialog", "notice"}, {"cancel_after_ms", 0}},
                                    {{"dialog", "reinsert"}, {"enter", true}},
                                    {{"dialog", "notice"}, {"cancel_after_ms", 600000}}}));
  {
    PromptControl control;
    // EndOk may run before the prompt starts waiting or during the wait; the result must be Ok
    // either way.
    std::thread card([&] { control.EndOk(); });
    EXPECT_EQ(runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, control), DialogEnd::Ok);
    card.join();
  }
  // Nobody ends this control, so the script alone decides both prompts. It is reused after a
  // cancel, which must not carry over into the next prompt.
  PromptControl never;
  EXPECT_EQ(runner->RunCardPrompt({CardPromptKind::Notice, ""}, never), DialogEnd::Cancel);
  EXPECT_EQ(runner->RunCardPrompt({CardPromptKind::Reinsert, "請插入晶片金融卡"}, never),
            DialogEnd::Ok);
  PromptControl already;
  // Ended before the prompt opens, this must win over the step's 600000 ms timeout; otherwise the
  // test would wait ten minutes.
  already.EndOk();
  EXPECT_EQ(runner->RunCardPrompt({CardPromptKind::Notice, ""}, already), DialogEnd::Ok);
  auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0]["prompt"], "為加強網路交易安全，請重新插入晶片金融卡");
  EXPECT_EQ(log[1]["dialog"], "notice");
  EXPECT_EQ(log[1]["prompt"], "為加強網路交易安全，請您重新插入晶片金融卡");
  EXPECT_EQ(log[1]["result"], "cancel");
  EXPECT_EQ(log[2]["prompt"], "請插入晶片金融卡");
  EXPECT_EQ(log[2]["result"], "ok");
}

TEST_F(ScriptedRunner, CancelAllEndsAWaitingPromptAndLaterAsks) {
  auto runner = Runner(json::array({{{"dialog", "reinsert"}}, {{"dialog", "message"}}}));
  PromptControl control;
  // The cancel can arrive before the prompt is up, so it has to stick: a runner that only woke
  // current waiters could leave this test hanging.
  std::thread page([&] { runner->CancelAll(); });
  EXPECT_EQ(runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, control), DialogEnd::Cancel);
  page.join();
  runner->ShowMessage("x", "使用者注意", MessageIcon::Error);
  auto log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1]["result"], "cancel");
  EXPECT_EQ(log[1]["cancelled_all"], true);
}

// A held dialog answers nothing until the page goes away, whichever dialog it is.
TEST_F(ScriptedRunner, AHeldDialogStaysUpUntilEverythingIsCancelled) {
  auto runner = Runner(json::array({{{"dialog", "reader"}, {"hold", true}},
                                    {{"dialog", "pin"}, {"hold", true}},
                                    {{"dialog", "confirm"}, {"hold", true}}}));
  std::atomic<int> ended{0};
  std::thread asking([&] {
    EXPECT_EQ(runner->ChooseReader({"A", "B"}), std::nullopt);
    ++ended;
    PinBlock block;
    EXPECT_FALSE(runner->EnterPin("", block));
    ++ended;
    EXPECT_EQ(runner->ConfirmTransaction({{"1234"}, "<p>", 0}), std::nullopt);
    ++ended;
  });
  // Gives the other thread time to reach the hold and log it. Cancelling before that would lose
  // the "holding" line expected below.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ended, 0) << "the reader dialog was answered";
  runner->CancelAll();
  asking.join();
  EXPECT_EQ(ended, 3);
  // The reader dialog said it held; the two after it came once everything was cancelled.
  auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], json({{"dialog", "reader"}, {"holding", true}}));
  EXPECT_EQ(log[1]["result"], "cancel");
  EXPECT_EQ(log[1]["cancelled_all"], true);
}

// A dialog held for a time is up that long, then answered as its step says; unless everything is
// cancelled first.
TEST_F(ScriptedRunner, ADialogHeldForATimeIsAnsweredAfterIt) {
  auto runner = Runner(json::array({{{"dialog", "pin"}, {"digits", "123456"}, {"hold_ms", 300}},
                                    {{"dialog", "reader"}, {"hold_ms", 60000}}}));
  const auto started = std::chrono::steady_clock::now();
  PinBlock block;
  EXPECT_TRUE(runner->EnterPin("", block));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  // Started only after the PIN dialog has returned, so the cancel can hit the reader dialog alone.
  // That step names no choice and no cancel, so without CancelAll it would end by choosing "A".
  std::thread cancelling([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    runner->CancelAll();
  });
  EXPECT_EQ(runner->ChooseReader({"A", "B"}), std::nullopt);
  cancelling.join();
  auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], json({{"dialog", "pin"}, {"holding", true}}));
  EXPECT_EQ(log[1]["result"], "ok");
  EXPECT_EQ(log[2], json({{"dialog", "reader"}, {"holding", true}}));
  EXPECT_EQ(log[3]["result"], "cancel");
  EXPECT_EQ(log[3]["cancelled_all"], true);
}

TEST_F(ScriptedRunner, MessagesAndUnexpectedDialogs) {
  auto runner = Runner(json::array({{{"dialog", "message"}}, {{"dialog", "pin"}}}));
  runner->ShowMessage("用戶取消密碼驗證", "使用者注意", MessageIcon::Warning);
  EXPECT_EQ(runner->ChooseReader({"A", "B"}), std::nullopt);  // the step is for "pin"
  // Read before the last call below, so that call's own logging does not affect the count.
  auto log = Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (json{{"dialog", "message"},
                          {"result", "ok"},
                          {"text", "用戶取消密碼驗證"},
                          {"caption", "使用者注意"},
                          {"icon", "warning"}}));
  EXPECT_EQ(log[1]["unexpected"], true);
  // No step left.
  runner->ShowMessage("a", "b", MessageIcon::None);
}

TEST_F(ScriptedRunner, UnreadableScriptCancelsEverything) {
  // Written by hand because Runner() can only produce valid JSON. The factory must still return a
  // usable runner, whose dialogs then cancel.
  std::ofstream(m_dir / "script.json") << "{ not json";
  auto runner = MakeScriptedDialogRunner((m_dir / "script.json").string(), LogPath());
  EXPECT_EQ(runner->ChooseReader({"A", "B"}), std::nullopt);
  auto log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].contains("error"));
}

}  // namespace
}  // namespace kolvane::dialogs
