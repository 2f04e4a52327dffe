#include "dialogs/qt/qt_dialog_runner.h"

#include <QApplication>
#include <QPointer>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>

#include "base/stoppable_thread.h"
#include "dialogs/display_platform.h"
#include "dialogs/qt/account_confirm_window.h"
#include "dialogs/qt/card_prompt_window.h"
#include "dialogs/qt/choice_window.h"
#include "dialogs/qt/fonts.h"
#include "dialogs/qt/message_box.h"
#include "dialogs/qt/pin_entry_window.h"
#include "dialogs/qt/warm_up.h"
#include "dialogs/random_source.h"

namespace kolvane::dialogs {
namespace {

// Qt aborts the process when no platform plugin starts, so the minimal plugin is named as the
// fallback (ChooseDisplayPlatform): an unreachable display shows as that plugin having started.
// Qt's own notes about the failed connection are left out (the runner prints one of its own).
QtMessageHandler g_previousHandler = nullptr;

void DropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) return;
  if (g_previousHandler) g_previousHandler(type, context, text);
}

std::string WaylandDisplayName() {
  const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
  return name.isEmpty() ? "wayland-0" : name.toStdString();
}

class QtDialogRunner : public DialogRunner {
 public:
  QtDialogRunner() : m_random(MakeSystemRandomSource()) {}

  ~QtDialogRunner() override {
    CancelAll();
    std::lock_guard ask(m_askMutex);
    m_gui.Stop();
  }

  std::optional<size_t> ChooseReader(const std::vector<std::string>& readers) override {
    return Ask<std::optional<size_t>>(std::nullopt, [&](auto finish) {
      ChoiceWindow* w = MakeReaderSelectWindow(readers);
      Open(w, [w, finish](int) { finish(w->Chosen()); });
    });
  }

  bool EnterPin(const std::string& prompt, PinBlock& block) override {
    return Ask<bool>(false, [&](auto finish) {
      auto* w = new PinEntryWindow(prompt, *m_random);
      if (!w->Dealt()) {
        delete w;
        std::fputs(PinEntryDialog::kDealFailedNote, stderr);
        return finish(false);
      }
      Open(w, [w, &block, finish](int result) {
        if (result == QDialog::Accepted) w->GetPinBlock(block);
        finish(result == QDialog::Accepted);
      });
    });
  }

  std::optional<size_t> ConfirmTransaction(const ConfirmRequest& request) override {
    return Ask<std::optional<size_t>>(std::nullopt, [&](auto finish) {
      auto* w = new AccountConfirmWindow(request);
      Open(w, [w, finish](int) { finish(w->Chosen()); });
    });
  }

  DialogEnd RunCardPrompt(const CardPromptRequest& request, PromptControl& control) override {
    return Ask<DialogEnd>(DialogEnd::Cancel, [&](auto finish) {
      const unsigned serial = Open(new CardPromptWindow(request), [&control, finish](int result) {
        control.Detach();
        finish(result == QDialog::Accepted ? DialogEnd::Ok : DialogEnd::Cancel);
      });
      // Queued behind this call, so the window exists when the close runs.
      control.Attach([this, serial] { EndCurrent(serial, QDialog::Accepted); });
    });
  }

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
    Ask<bool>(false, [&](auto finish) {
      Open(MakeMessageBox(text, caption, icon), [finish](int) { finish(true); });
    });
  }

  void Prepare() override {
    std::lock_guard ask(m_askMutex);
    if (!m_cancelled) StartGui(false);
  }

  void CancelAll() override {
    m_cancelled = true;
    OnGui([this] {
      if (m_current) m_current->done(QDialog::Rejected);
    });
  }

 private:
  // Runs `show` on the GUI thread, which opens a dialog and calls its finisher with the answer;
  // `cancelled` when the runner is cancelled or has no display.
  template <class R, class Show>
  R Ask(R cancelled, Show show) {
    std::lock_guard ask(m_askMutex);
    if (m_cancelled || !StartGui(true)) return cancelled;
    std::promise<R> answer;
    auto finish = [&answer](R r) { answer.set_value(std::move(r)); };
    QMetaObject::invokeMethod(
        m_app.load(),
        [&] {
          if (m_cancelled) return finish(cancelled);
          show(finish);
        },
        Qt::QueuedConnection);
    return answer.get_future().get();
  }

  // GUI thread: `dialog` becomes the current one; `ended` gets its result. Returns its serial.
  unsigned Open(QDialog* dialog, std::function<void(int)> ended) {
    m_current = dialog;
    const unsigned serial = ++m_serial;
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, ended](int result) {
      if (m_current == dialog) m_current = nullptr;
      dialog->deleteLater();
      ended(result);
    });
    dialog->open();
    return serial;
  }

  // Any thread: ends the current dialog if it is still the one numbered `serial`.
  void EndCurrent(unsigned serial, int result) {
    OnGui([this, serial, result] {
      if (m_current && m_serial == serial) m_current->done(result);
    });
  }

  template <class F>
  void OnGui(F f) {
    if (QCoreApplication* app = m_app.load()) {
      QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
    }
  }

  // Asking thread, under m_askMutex; `note` prints why there are no dialogs.
  bool StartGui(bool note) {
    if (!m_gui.Started()) {
      std::promise<bool> ready;
      auto started = ready.get_future();
      // A plain thread that touches no Qt object before it creates the application, so Qt
      // takes it for its main thread: the platform's events are delivered to that thread,
      // never to the asking one, which only waits.
      m_gui =
          base::StoppableThread([this, &ready](std::stop_token stop) { GuiThread(stop, ready); });
      m_available = started.get();
    }
    if (!m_available && note)
      std::fprintf(stderr, "kolvane: no display for the dialogs: %s\n", m_why.c_str());
    return m_available;
  }

  void GuiThread(const std::stop_token& stop, std::promise<bool>& ready) {
    const DisplayPlatform choice = ChooseDisplayPlatform();
    static int argc = 1;
    static char name[] = "kolvane";
    static char platformFlag[] = "-platform";
    static QByteArray platform;
    static char* argv[] = {name, nullptr, nullptr, nullptr};
    if (!choice.argument.empty()) {
      platform = QByteArray::fromStdString(choice.argument);
      argv[1] = platformFlag;
      argv[2] = platform.data();
      argc = 3;
    }
    g_previousHandler = qInstallMessageHandler(DropPlatformNotes);
    std::optional<QApplication> app(std::in_place, argc, argv);
    qInstallMessageHandler(g_previousHandler);
    if (!IsPlatformOf(choice.kind, QGuiApplication::platformName().toStdString())) {
      m_why =
          choice.kind == DisplayKind::Wayland
              ? "cannot open the Wayland display '" + WaylandDisplayName() + "'"
              : "cannot open the X display '" + qEnvironmentVariable("DISPLAY").toStdString() + "'";
      // Gone before the asking thread goes on, which may end the process.
      app.reset();
      return ready.set_value(false);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutions();
    m_app = &*app;
    // A stop request ends the event loop, whether it comes before the loop runs or during it.
    std::stop_callback quit(stop, [&app] {
      QMetaObject::invokeMethod(
          &*app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    ready.set_value(true);
    // While the card steps run, so that the first dialog finds its fonts and picture ready.
    QMetaObject::invokeMethod(
        &*app, [] { WarmUp(); }, Qt::QueuedConnection);
    QApplication::exec();
    delete m_current;
    m_app = nullptr;
  }

  std::unique_ptr<RandomSource> m_random;
  std::mutex m_askMutex;
  base::StoppableThread m_gui;
  bool m_available = false;
  std::string m_why;
  std::atomic<bool> m_cancelled{false};
  std::atomic<QCoreApplication*> m_app{nullptr};
  // GUI thread only.
  QPointer<QDialog> m_current;
  unsigned m_serial = 0;
};

}  // namespace

std::unique_ptr<DialogRunner> MakeQtDialogRunner() { return std::make_unique<QtDialogRunner>(); }

}  // namespace kolvane::dialogs
