// The Qt module as the host loads it: its exports, its GUI thread and its cross-thread asks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <cstdlib>
#include <future>
#include <thread>

#include "dialogs/qt_module.h"
#include "platform/dynamic_library.h"

namespace kolvane::dialogs {
namespace {

// Each test opens the module anew, looks up its factory pair by symbol and works on one runner.
// TearDown runs before the members are destroyed, so the runner goes while m_module still holds
// the library.
class QtRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = platform::DynamicLibrary::Open(KOLVANE_QT_MODULE);
    ASSERT_TRUE(m_module);
    m_create =
        reinterpret_cast<CreateDialogRunnerFunction>(m_module->Symbol(kCreateDialogRunnerSymbol));
    m_destroy =
        reinterpret_cast<DestroyDialogRunnerFunction>(m_module->Symbol(kDestroyDialogRunnerSymbol));
    // A failed ASSERT leaves SetUp early with m_runner still null, and TearDown runs even then,
    // hence its null check.
    ASSERT_TRUE(m_create && m_destroy && m_module->Symbol(kRenderPreviewSymbol));
    m_runner = m_create();
  }
  void TearDown() override {
    if (m_runner) m_destroy(m_runner);
  }

  // Runs `f` on the runner's GUI thread once its visible dialog of type W exists.
  template <class W, class F>
  void WithDialog(F f) {
    // Polls every 10 ms, because the ask runs on another thread and neither the application object
    // nor the dialog need exist yet. Returns only after `f` has run.
    for (;;) {
      bool done = false;
      if (QCoreApplication::instance()) {
        // Widgets may be touched only on the GUI thread. The blocking connection holds this thread
        // until the lambda is done, which keeps the references to `done` and `f` valid; called
        // from the GUI thread itself it would deadlock.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
              for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) {
                  f(d);
                  done = true;
                  return;
                }
              }
            },
            Qt::BlockingQueuedConnection);
      }
      if (done) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::unique_ptr<platform::DynamicLibrary> m_module;
  CreateDialogRunnerFunction m_create = nullptr;
  DestroyDialogRunnerFunction m_destroy = nullptr;
  DialogRunner* m_runner = nullptr;
};

TEST_F(QtRunner, ReaderChosenOnTheGuiThreadComesBackAsGivenIndex) {
  auto answer = std::async(std::launch::async, [&] {
    // ChooseReader blocks until the dialog is answered, so it needs a thread of its own while this
    // one clicks.
    return m_runner->ChooseReader({"Reader B", "Reader A"});
  });
  WithDialog<QDialog>([](QDialog* d) { d->findChild<QPushButton*>("button1")->click(); });
  // The click changes no selection, and the answer is Reader A, which sorts first but stands at
  // index 1 of the list as passed.
  EXPECT_EQ(answer.get(), 1u);
}

TEST_F(QtRunner, CardPromptEndsByTheCardBeforeOrWhileShown) {
  PromptControl early;
  early.EndOk();
  EXPECT_EQ(m_runner->RunCardPrompt({CardPromptKind::Notice, ""}, early), DialogEnd::Ok);

  PromptControl control;
  // The card may end the prompt before or after it opens; both orders must give Ok.
  std::thread card([&] { control.EndOk(); });
  EXPECT_EQ(m_runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, control), DialogEnd::Ok);
  card.join();

  PromptControl shown;
  auto answer = std::async(std::launch::async, [&] {
    return m_runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, shown);
  });
  // The empty callback serves only to wait until the dialog is visible, so that EndOk surely meets
  // a shown prompt.
  WithDialog<QDialog>([](QDialog*) {});
  shown.EndOk();
  EXPECT_EQ(answer.get(), DialogEnd::Ok);
}

TEST_F(QtRunner, CancelAllEndsTheOpenDialogAndLaterAsks) {
  auto answer = std::async(std::launch::async, [&] {
    PinBlock block;
    return m_runner->EnterPin("", block);
  });
  WithDialog<QDialog>([](QDialog*) {});
  m_runner->CancelAll();
  EXPECT_FALSE(answer.get());
  // These asks run on the test's own thread with nobody to answer them, so they return only
  // because the earlier CancelAll still holds.
  EXPECT_EQ(m_runner->ConfirmTransaction({{"2222"}, "", 0x000066FF}), std::nullopt);
  PromptControl control;
  EXPECT_EQ(m_runner->RunCardPrompt({CardPromptKind::Notice, ""}, control), DialogEnd::Cancel);
}

// The block runs in a child process, so its environment changes and its exit don't reach the other
// tests. It exits with 0 only if both asks were cancelled, and the note must appear on stderr.
TEST(QtRunnerWithoutDisplay, AsksCancelWithANote) {
  EXPECT_EXIT(
      {
        setenv("QT_QPA_PLATFORM", "", 1);
        setenv("DISPLAY", ":97531", 1);
        auto module = platform::DynamicLibrary::Open(KOLVANE_QT_MODULE);
        auto create =
            reinterpret_cast<CreateDialogRunnerFunction>(module->Symbol(kCreateDialogRunnerSymbol));
        DialogRunner* runner = create();
        bool cancelled = !runner->ChooseReader({"A", "B"}).has_value();
        PinBlock block;
        cancelled = cancelled && !runner->EnterPin("", block);
        std::exit(cancelled ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "no display for the dialogs");
}

}  // namespace
}  // namespace kolvane::dialogs
