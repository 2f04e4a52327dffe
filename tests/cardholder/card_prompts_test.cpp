#include "cardholder/card_prompts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_pcsc_copy.h"
#include "support/cancelling_dialogs.h"

namespace kolvane::cardholder {
namespace {

using namespace std::chrono_literals;
using test::FakePcsc;

// Polls `done` every 10 ms for up to `limit`.
template <class F>
bool Eventually(F done, std::chrono::milliseconds limit = 5000ms) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(10ms))
    if (done()) return true;
  return done();
}

// A cardholder who cancels the re-insert prompt once its watcher is inside the library's connect.
class CancelOnceConnecting final : public test::CancellingDialogs {
 public:
  explicit CancelOnceConnecting(const char* library) : m_library(library) {}
  dialogs::DialogEnd RunCardPrompt(const dialogs::CardPromptRequest&,
                                   dialogs::PromptControl&) override {
    m_sawWatcherConnecting = Eventually([&] { return FakePcsc(m_library).ConnectsHeld() == 1; });
    return dialogs::DialogEnd::Cancel;
  }

  bool m_sawWatcherConnecting = false;

 private:
  const char* m_library;
};

// A reader that stops answering leaves the watcher inside the PC/SC library after its prompt
// ended. The page's next operation may load another library; the watcher keeps its own loaded
// until it comes back, then lets the card and the library go.
TEST(ReinsertCardDialog, AWatcherStuckInTheLibraryOutlivesAReloadAndThenLetsItGo) {
  card::WinSCardBinding binding;
  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_A));
  FakePcsc(KOLVANE_FAKE_PCSC_A).HoldConnect(true);
  {
    card::PcscContext context;
    ASSERT_EQ(context.Establish(binding.Library()), 0u);
    card::CardHandle card;
    DWORD protocol = 0;
    CancelOnceConnecting cardholder(KOLVANE_FAKE_PCSC_A);
    ReinsertCardDialog prompt(cardholder);
    EXPECT_EQ(prompt.DoModal(context, "Fake Reader 00", card, protocol),
              dialogs::DialogEnd::Cancel);
    EXPECT_TRUE(cardholder.m_sawWatcherConnecting);
    EXPECT_FALSE(card.IsOpen());
    EXPECT_EQ(protocol, 0u);
  }  // the operation ends: its context goes

  ASSERT_TRUE(binding.Load(KOLVANE_FAKE_PCSC_B));
  EXPECT_TRUE(FakePcsc(KOLVANE_FAKE_PCSC_A).Loaded()) << "unloaded under its watcher";
  EXPECT_EQ(FakePcsc(KOLVANE_FAKE_PCSC_A).ConnectsHeld(), 1);

  // The library answers at last (with a card): the watcher, stopped, disconnects it and ends.
  FakePcsc(KOLVANE_FAKE_PCSC_A).HoldConnect(false);
  EXPECT_TRUE(Eventually([] { return !FakePcsc(KOLVANE_FAKE_PCSC_A).Loaded(); }))
      << "the watcher kept the library";
  EXPECT_TRUE(FakePcsc(KOLVANE_FAKE_PCSC_B).Loaded());
}

}  // namespace
}  // namespace kolvane::cardholder
