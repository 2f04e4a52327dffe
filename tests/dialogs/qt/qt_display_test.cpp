// The module on a real X display, in a process where nothing touched Qt before it, as in the
// host: a dialog asked for from another thread must paint and take the keyboard, and the keys a
// user presses there must do what the focused control says. Xvfb is started and stopped by the
// test; xdotool presses the keys.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/dialog_runner.h"
#include "dialogs/qt_module.h"
#include "platform/dynamic_library.h"
#include "support/skip.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using kolvane::dialogs::DialogRunner;
using kolvane::test::Xvfb;

// Returns the child's exit status, or -1 when it did not end within `limit`.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Runs `ask` with the module's runner in a child process on `xvfb`; the child exits with what
// `ask` returns.
pid_t AskInChild(const Xvfb& xvfb, const std::function<int(DialogRunner&)>& ask) {
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");
  pid_t child = fork();
  if (child == 0) {
    namespace dialogs = kolvane::dialogs;
    auto module = kolvane::platform::DynamicLibrary::Open(KOLVANE_QT_MODULE, true);
    if (!module) _exit(100);
    auto create = reinterpret_cast<dialogs::CreateDialogRunnerFunction>(
        module->Symbol(dialogs::kCreateDialogRunnerSymbol));
    auto destroy = reinterpret_cast<dialogs::DestroyDialogRunnerFunction>(
        module->Symbol(dialogs::kDestroyDialogRunnerSymbol));
    if (!create || !destroy) _exit(101);
    DialogRunner* runner = create();
    int result = ask(*runner);
    destroy(runner);
    _exit(result);
  }
  return child;
}

// What a child reports.
constexpr int kOk = 0;
constexpr int kCancel = 2;
constexpr int kChoseFirst = 10;  // + the index chosen
constexpr int kPin123456 = 20;
constexpr int kPin654321 = 21;
constexpr int kPin123456AndAKey = 27;  // seven digits, the first six 123456
constexpr int kOtherPin = 29;

int PinResult(const kolvane::dialogs::PinBlock& b) {
  if (b[3] == 0xFF && b[0] == 0x12 && b[1] == 0x34 && b[2] == 0x56) return kPin123456;
  if (b[3] == 0xFF && b[0] == 0x65 && b[1] == 0x43 && b[2] == 0x21) return kPin654321;
  if (b[0] == 0x12 && b[1] == 0x34 && b[2] == 0x56 && (b[3] & 0x0F) == 0x0F && (b[3] >> 4) <= 9 &&
      b[4] == 0xFF)
    return kPin123456AndAKey;
  return kOtherPin;
}

std::function<int(DialogRunner&)> AskFor(const std::string& dialog) {
  if (dialog == "reader")
    return [](DialogRunner& r) {
      auto chosen = r.ChooseReader({"Reader B", "Reader A"});
      return chosen ? kChoseFirst + static_cast<int>(*chosen) : kCancel;
    };
  if (dialog == "confirm")
    return [](DialogRunner& r) {
      auto chosen = r.ConfirmTransaction({{"2222", "1111"}, "<p>轉帳金額 100</p>", 0x000066FF});
      return chosen ? kChoseFirst + static_cast<int>(*chosen) : kCancel;
    };
  if (dialog == "pin")
    return [](DialogRunner& r) {
      kolvane::dialogs::PinBlock block;
      return r.EnterPin("", block) ? PinResult(block) : kCancel;
    };
  if (dialog == "message")
    return [](DialogRunner& r) {
      r.ShowMessage("請插入晶片金融卡", "使用者注意", kolvane::dialogs::MessageIcon::Warning);
      return kOk;
    };
  const auto kind = dialog == "notice" ? kolvane::dialogs::CardPromptKind::Notice
                                       : kolvane::dialogs::CardPromptKind::Reinsert;
  return [kind](DialogRunner& r) {
    kolvane::dialogs::PromptControl control;  // the card never comes
    return r.RunCardPrompt({kind, ""}, control) == kolvane::dialogs::DialogEnd::Ok ? kOk : kCancel;
  };
}

// One dialog, the xdotool commands a user's keys make, and the dialog's answer. The first
// command waits for the dialog and gives it the keyboard; kBackToTheDialog waits until only the
// dialog is left (a message box over it has gone) and gives it the keyboard again.
constexpr const char* kBackToTheDialog = "back to the dialog";

struct KeyCase {
  std::string dialog;
  std::vector<std::string> commands;
  int expected;
};

void ExpectAnswers(const std::vector<KeyCase>& cases) {
  Xvfb xvfb;
  KOLVANE_SKIP_IF_UNAVAILABLE(xvfb.Unavailable());
  // KOLVANE_SCREENSHOTS=FOLDER keeps a screenshot after each command, for a person to look at.
  const char* shots = std::getenv("KOLVANE_SCREENSHOTS");
  int row = 0;
  for (const KeyCase& c : cases) {
    ++row;
    std::string what = c.dialog;
    for (const auto& command : c.commands) what += " | " + command;
    pid_t child = AskInChild(xvfb, AskFor(c.dialog));
    bool typed = true;
    for (size_t i = 0; i < c.commands.size() && typed; ++i) {
      const std::string& command = c.commands[i];
      if (i == 0) {
        typed = xvfb.FocusOnlyDialog();
        if (typed && shots) xvfb.Screenshot(std::string(shots) + "/" + c.dialog + ".png");
        typed = typed && xvfb.Xdotool(command);
      } else if (command == kBackToTheDialog) {
        typed = xvfb.FocusOnlyDialog();
      } else {
        typed = xvfb.Xdotool(command);
      }
      if (shots) {
        xvfb.Xdotool("sleep 0.2");
        xvfb.Screenshot(std::string(shots) + "/" + c.dialog + "-" + std::to_string(row) + "-" +
                        std::to_string(i + 1) + ".png");
      }
    }
    EXPECT_TRUE(typed) << what;
    EXPECT_EQ(WaitFor(child, 10000ms), c.expected) << what;
  }
}

TEST(QtRunnerOnXDisplay, AMessageBoxAskedFromAnotherThreadTakesTheKeyboard) {
  Xvfb xvfb;
  KOLVANE_SKIP_IF_UNAVAILABLE(xvfb.Unavailable());
  pid_t child = AskInChild(xvfb, AskFor("message"));
  // Press Enter in the box once it is up; a box that never gets the key keeps the child alive.
  int status = -1;
  for (int attempt = 0; attempt < 40 && status == -1; ++attempt) {
    xvfb.Xdotool("search --sync --onlyvisible --name . windowfocus --sync key Return", 5);
    int s = 0;
    pid_t r = waitpid(child, &s, WNOHANG);
    if (r == child)
      status = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
    else
      std::this_thread::sleep_for(250ms);
  }
  if (status == -1) status = WaitFor(child, 1000ms);
  EXPECT_EQ(status, 0) << "the message box did not take Enter";
}

// The reader list has the focus first; Tab goes to 確定, then to 取消.
TEST(QtRunnerOnXDisplay, ReaderDialogKeysPressTheFocusedButton) {
  ExpectAnswers({
      {.dialog = "reader", .commands = {"key Return"}, .expected = kChoseFirst + 1},
      {.dialog = "reader", .commands = {"key Tab Return"}, .expected = kChoseFirst + 1},
      {.dialog = "reader", .commands = {"key Tab Tab Return"}, .expected = kCancel},
      {.dialog = "reader", .commands = {"key Tab Tab KP_Enter"}, .expected = kCancel},
      {.dialog = "reader", .commands = {"key Tab space"}, .expected = kChoseFirst + 1},
      {.dialog = "reader", .commands = {"key Tab Tab space"}, .expected = kCancel},
      {.dialog = "reader", .commands = {"key Escape"}, .expected = kCancel},
  });
}

TEST(QtRunnerOnXDisplay, ConfirmDialogKeysPressTheFocusedButton) {
  ExpectAnswers({
      {.dialog = "confirm", .commands = {"key Return"}, .expected = kChoseFirst},
      {.dialog = "confirm",
       .commands = {"key shift+Tab shift+Tab Return"},
       .expected = kChoseFirst},
      {.dialog = "confirm", .commands = {"key shift+Tab Return"}, .expected = kCancel},
      {.dialog = "confirm", .commands = {"key shift+Tab space"}, .expected = kCancel},
      {.dialog = "confirm", .commands = {"key shift+Tab shift+Tab space"}, .expected = kChoseFirst},
      {.dialog = "confirm", .commands = {"key Escape"}, .expected = kCancel},
  });
}

// The edit has the focus first; Tab goes to 確定, 清除, 取消, then the keypad. A keypad key that
// Enter or Space pressed adds its digit and gives the focus back to the edit.
TEST(QtRunnerOnXDisplay, PinDialogKeysPressTheFocusedButton) {
  const std::string pin = "type 123456";
  const std::string retype = "key shift+Tab shift+Tab";  // from 清除 back to the edit
  ExpectAnswers({
      {.dialog = "pin", .commands = {pin, "key Return"}, .expected = kPin123456},
      {.dialog = "pin", .commands = {pin, "key Tab Return"}, .expected = kPin123456},
      {.dialog = "pin",
       .commands = {pin, "key Tab Tab Return", retype, "type 654321", "key Return"},
       .expected = kPin654321},
      {.dialog = "pin", .commands = {pin, "key Tab Tab Tab Return"}, .expected = kCancel},
      {.dialog = "pin",
       .commands = {pin, "key Tab Tab Tab Tab Return", "key Return"},
       .expected = kPin123456AndAKey},
      {.dialog = "pin", .commands = {pin, "key Tab space"}, .expected = kPin123456},
      {.dialog = "pin",
       .commands = {pin, "key Tab Tab space", retype, "type 654321", "key Return"},
       .expected = kPin654321},
      {.dialog = "pin", .commands = {pin, "key Tab Tab Tab space"}, .expected = kCancel},
      {.dialog = "pin",
       .commands = {pin, "key Tab Tab Tab Tab Tab Tab space", "key Return"},
       .expected = kPin123456AndAKey},
      {.dialog = "pin",
       .commands = {pin, "key Tab Tab Tab Tab Tab", "key space", "key Return"},
       .expected = kPin123456AndAKey},
      {.dialog = "pin", .commands = {pin, "key Escape"}, .expected = kCancel},
  });
}

// The warning for a short PIN: Enter on 取消 or on 確定 closes it, the entry stays as it was.
TEST(QtRunnerOnXDisplay, PinWarningKeysPressTheFocusedButton) {
  const std::string warning = "search --sync --onlyvisible --name '輸入用戶PIN碼' windowfocus";
  ExpectAnswers({
      {.dialog = "pin",
       .commands = {"type 123", "key Return", warning, "key Tab Return", kBackToTheDialog,
                    "type 456", "key Return"},
       .expected = kPin123456},
      {.dialog = "pin",
       .commands = {"type 123", "key Return", warning, "key Return", kBackToTheDialog, "type 456",
                    "key Return"},
       .expected = kPin123456},
      {.dialog = "pin",
       .commands = {"type 123", "key Return", warning, "key Tab space", kBackToTheDialog,
                    "type 456", "key Return"},
       .expected = kPin123456},
  });
}

// The card prompts open with the focus on no button, where Enter is OK; Tab reaches 取消.
TEST(QtRunnerOnXDisplay, CardPromptKeysPressTheFocusedButton) {
  for (const char* prompt : {"reinsert", "notice"}) {
    ExpectAnswers({
        {.dialog = prompt, .commands = {"key Return"}, .expected = kOk},
        {.dialog = prompt, .commands = {"key Tab Return"}, .expected = kCancel},
        {.dialog = prompt, .commands = {"key Tab space"}, .expected = kCancel},
        {.dialog = prompt, .commands = {"key Escape"}, .expected = kCancel},
    });
  }
}

TEST(QtRunnerOnXDisplay, MessageBoxKeysPressItsButton) {
  ExpectAnswers({
      {.dialog = "message", .commands = {"key Return"}, .expected = kOk},
      {.dialog = "message", .commands = {"key space"}, .expected = kOk},
  });
}

}  // namespace
