#include "dialogs/scripted/scripted_dialog_runner.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "base/wipe.h"
#include "dialogs/choice_list.h"
#include "dialogs/color_label.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/pin_entry.h"
#include "dialogs/prompt_labels.h"
#include "dialogs/random_source.h"

namespace kolvane::dialogs {
namespace {

using nlohmann::json;

class ScriptedDialogRunner : public DialogRunner {
 public:
  ScriptedDialogRunner(const std::string& scriptFile, std::string logFile)
      : m_logFile(std::move(logFile)), m_random(MakeSystemRandomSource()) {
    std::ifstream in(scriptFile);
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw. The
    // tests below run left to right, so "steps" is looked up only in something known to be an
    // object.
    json script = json::parse(in, nullptr, false);
    if (!in || script.is_discarded() || !script.is_object() || !script.contains("steps") ||
        !script["steps"].is_array()) {
      m_scriptError = "cannot read the dialog script " + scriptFile;
      std::fprintf(stderr, "kolvane: %s\n", m_scriptError.c_str());
      return;
    }
    m_steps = script["steps"];
  }

  // The list is sorted for showing, so a position in it is not the caller's index; Chosen() gives
  // the index into `readers`. A step without "choose" accepts the preselected reader, as a plain
  // OK would.
  std::optional<size_t> ChooseReader(const std::vector<std::string>& readers) override {
    ChoiceList list = ChoiceList::Sorted(readers);
    json line = {{"readers", list.ShownTexts()}, {"selected", Selected(list)}};
    auto step = TakeStep("reader", line);
    std::optional<size_t> chosen;
    if (step && !Cancels(*step) && !Held("reader", *step, line)) {
      if (step->contains("choose")) {
        auto shown = list.Find(step->value("choose", std::string()));
        if (shown) list.Select(*shown);
        if (!shown) line["error"] = "no such reader";
        if (shown) chosen = list.Chosen();
      } else {
        chosen = list.Chosen();
      }
      if (chosen) line["chosen"] = readers[*chosen];
    }
    Log("reader", chosen.has_value(), line);
    return chosen;
  }

  bool EnterPin(const std::string& prompt, PinBlock& block) override {
    PinEntryDialog dialog(*m_random);
    dialog.SetPrompt(prompt);
    json line = {{"prompt", dialog.Prompt()}};
    // The digits are dealt before a step is taken, so a failed deal leaves the script where it
    // was.
    if (!dialog.DealDigits()) {
      std::fputs(PinEntryDialog::kDealFailedNote, stderr);
      line["error"] = "random source failed";
      Log("pin", false, line);
      return false;
    }
    auto step = TakeStep("pin", line);
    bool ok = false;
    if (step && !Cancels(*step) && !Held("pin", *step, line)) {
      std::string digits = step->value("digits", std::string());
      int length = Enter(dialog, digits, step->value("keyboard", false));
      base::Wipe(digits);
      // Enter's -1 for a non-digit never reaches Ok(); it is mapped to OutOfStep and so ends in
      // the error branch below.
      auto result = length < 0 ? PinEntryDialog::OkResult::OutOfStep : dialog.Ok(length);
      if (result == PinEntryDialog::OkResult::Accepted) {
        dialog.GetPinBlock(block);
        ok = true;
      } else if (result == PinEntryDialog::OkResult::TooShort) {
        // This warning is only logged: it takes no "message" step from the script, unlike
        // ShowMessage, and its line comes before the "pin" line.
        Log("message", false,
            {{"text", PinEntryDialog::LengthWarning()},
             {"caption", std::string(kPinWarningCaption)},
             {"icon", "warning"}});
      } else {
        line["error"] = "digits must be 0 to 9";
      }
    }
    Log("pin", ok, line);
    return ok;
  }

  std::optional<size_t> ConfirmTransaction(const ConfirmRequest& request) override {
    ChoiceList list = ChoiceList::InOrder(request.accounts);
    json line = {{"prompt", std::string(kAccountPrompt)},
                 {"accounts", list.ShownTexts()},
                 {"selected", Selected(list)},
                 {"page", request.page},
                 {"color", base::ColorRefToHex(request.color)}};
    auto step = TakeStep("confirm", line);
    std::optional<size_t> chosen;
    if (step && !Cancels(*step) && !Held("confirm", *step, line)) {
      // Without "account" the preselected entry stands. With an empty list there is none, which is
      // logged as "no such account" too.
      auto shown = step->contains("account") ? list.Find(step->value("account", std::string()))
                                             : list.Selection();
      if (shown) list.Select(*shown);
      if (shown) chosen = list.Chosen();
      if (!shown) line["error"] = "no such account";
      if (chosen) line["chosen"] = request.accounts[*chosen];
    }
    Log("confirm", chosen.has_value(), line);
    return chosen;
  }

  DialogEnd RunCardPrompt(const CardPromptRequest& request, PromptControl& control) override {
    const char* kind = request.kind == CardPromptKind::Notice ? "notice" : "reinsert";
    json line = {{"prompt", CardPromptLabel(request).text}};
    auto step = TakeStep(kind, line);
    bool ok = false;
    if (step && !Cancels(*step)) {
      // "enter" ends the prompt at once, without attaching to `control`. Otherwise it waits:
      // "cancel_after_ms" of 200 allows up to 200 ms, and a missing one gives -1, which sets no
      // time limit.
      ok = step->value("enter", false) || WaitForEnd(control, step->value("cancel_after_ms", -1));
    }
    Log(kind, ok, line);
    return ok ? DialogEnd::Ok : DialogEnd::Cancel;
  }

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    json line = {{"text", text}, {"caption", caption}, {"icon", IconName(icon)}};
    auto step = TakeStep("message", line);
    Log("message", step.has_value(), line);
  }

  void CancelAll() override {
    {
      // The flag changes under the mutex so that a waiter cannot test it, miss the change and then
      // sleep through the notification. It is never reset, so later asks are cancelled as well.
      std::lock_guard lock(m_mutex);
      m_cancelled = true;
    }
    m_changed.notify_all();
  }

 private:
  static bool Cancels(const json& step) { return step.value("cancel", false); }

  // A step with "hold" keeps its dialog up, as a user who walked away would, until every dialog
  // is cancelled (the page went away); one with "hold_ms" keeps it up that long at the most and
  // is then answered as the step says. True when the dialog ends cancelled that way.
  // It logs {"dialog": kind, "holding": true} as it begins to hold (unless everything is
  // cancelled already), so that a test knows the dialog is up.
  bool Held(const char* kind, const json& step, json& line) {
    const bool forever = step.value("hold", false);
    const int holdMs = step.value("hold_ms", -1);
    if (!forever && holdMs < 0) return false;
    std::unique_lock lock(m_mutex);
    if (!m_cancelled) Append({{"dialog", kind}, {"holding", true}});
    auto cancelled = [&] { return m_cancelled; };
    if (forever) {
      m_changed.wait(lock, cancelled);
    } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(holdMs), cancelled)) {
      return false;
    }
    line["cancelled_all"] = true;
    return true;
  }

  static std::string Selected(const ChoiceList& list) {
    auto shown = list.Selection();
    return shown ? list.Text(*shown) : std::string();
  }

  static const char* IconName(MessageIcon icon) {
    switch (icon) {
      case MessageIcon::Warning:
        return "warning";
      case MessageIcon::Error:
        return "error";
      case MessageIcon::None:
        break;
    }
    return "none";
  }

  // The next step when it is for `kind`; otherwise marks `line` and yields none.
  std::optional<json> TakeStep(const char* kind, json& line) {
    std::lock_guard lock(m_mutex);
    if (m_cancelled) {
      line["cancelled_all"] = true;
      return std::nullopt;
    }
    if (!m_scriptError.empty()) {
      line["error"] = m_scriptError;
      return std::nullopt;
    }
    // A step of another kind is not used up. With the steps "reader", "pin", a PIN ask that comes
    // first is marked unexpected, and "reader" is still the next step afterwards.
    if (m_next >= m_steps.size() || !m_steps[m_next].is_object() ||
        m_steps[m_next].value("dialog", std::string()) != kind) {
      line["unexpected"] = true;
      return std::nullopt;
    }
    return m_steps[m_next++];
  }

  // Presses the keys carrying `digits` (or types them); the edit's length, -1 for a non-digit.
  static int Enter(PinEntryDialog& dialog, const std::string& digits, bool keyboard) {
    // No edit control exists here, so its length and caret are tracked by hand and passed to the
    // dialog before each key. If both digits of "12" are accepted by keyboard, length and caret go
    // from 0 to 1 to 2; a refused digit moves neither.
    int length = 0, caret = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      PinEditState edit{length, caret, caret};
      bool star;
      if (keyboard) {
        star = dialog.FilterChar(static_cast<char32_t>(c), edit) == EditAction::InsertStar;
        caret += star ? 1 : 0;
      } else {
        // The key is looked up by its digit, since the layout is dealt anew for each dialog.
        auto result = dialog.ClickKey(dialog.FindDigitButton(c - '0')->Id(), edit);
        star = result.insertStar;
        caret = result.caret;
      }
      length += star ? 1 : 0;
      // Keeps the next edit state valid: the caret never lies beyond the text.
      caret = std::min(caret, length);
    }
    return length;
  }

  // Until EndOk (true), the cancel time, or CancelAll (false).
  bool WaitForEnd(PromptControl& control, int cancelAfterMs) {
    // The end is recorded in `control`, outside m_mutex. Locking and releasing the mutex before
    // notifying means the waiter either has yet to test `done` or is already asleep; without that,
    // the notification could fall between the two and be lost.
    control.Attach([this] {
      { std::lock_guard lock(m_mutex); }
      m_changed.notify_all();
    });
    std::unique_lock lock(m_mutex);
    auto done = [&] { return m_cancelled || control.EndedOk(); };
    if (cancelAfterMs >= 0) {
      m_changed.wait_for(lock, std::chrono::milliseconds(cancelAfterMs), done);
    } else {
      m_changed.wait(lock, done);
    }
    // Asked of the control again rather than taken from the wait: when OK and CancelAll both
    // arrived, OK wins.
    bool ended = control.EndedOk();
    // The callback locks m_mutex, so the lock is released before Detach, in case that has to wait
    // for a callback still running.
    lock.unlock();
    control.Detach();
    return ended;
  }

  void Log(const char* kind, bool ok, json line) {
    line["dialog"] = kind;
    line["result"] = ok ? "ok" : "cancel";
    Append(line);
  }
  void Append(const json& line) {
    if (m_logFile.empty()) return;
    // Keeps lines from different threads whole. The file is opened and closed for each line, so a
    // test can read a line as soon as it is written.
    std::lock_guard lock(m_logMutex);
    std::ofstream out(m_logFile, std::ios::app);
    out << line.dump() << '\n';
  }

  std::string m_logFile;
  std::unique_ptr<RandomSource> m_random;
  std::string m_scriptError;
  json m_steps = json::array();
  // Index of the step to hand out next; it moves only when a step matches. Guarded by m_mutex, as
  // is m_cancelled.
  size_t m_next = 0;
  bool m_cancelled = false;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::mutex m_logMutex;
};

}  // namespace

std::unique_ptr<DialogRunner> MakeScriptedDialogRunner(const std::string& scriptFile,
                                                       const std::string& logFile) {
  return std::make_unique<ScriptedDialogRunner>(scriptFile, logFile);
}

std::unique_ptr<DialogRunner> MakeScriptedDialogRunnerFromEnvironment() {
  // An empty variable counts as unset.
  const char* script = std::getenv("KOLVANE_TEST_UI");
  if (!script || !*script) return nullptr;
  const char* log = std::getenv("KOLVANE_TEST_UI_LOG");
  return MakeScriptedDialogRunner(script, log ? log : "");
}

}  // namespace kolvane::dialogs
