#include "cardholder/card_prompts.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace kolvane::cardholder {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kWatcherStopWait = std::chrono::milliseconds(5000);

// What the watcher works on. It is shared so that a watcher that is stuck in the PC/SC library
// past the stop wait touches only this, never the prompt or the component's members; its
// library keeps the PC/SC library loaded under it, whatever the binding loads meanwhile.
struct WatcherState {
  std::shared_ptr<const card::PcscLibrary> library = card::PcscLibrary::None();
  SCARDCONTEXT context = 0;
  std::string reader;
  dialogs::PromptControl control;
  // The connection the watcher made once the card was back, handed over under the mutex: a
  // watcher that connects after the stop request disconnects it itself.
  std::mutex handover;
  bool cardBack = false;
  card::CardHandle card;
  DWORD protocol = 0;
};

void WatchForCard(const std::shared_ptr<WatcherState>& state, const std::stop_token& stop) {
  bool seenAbsent = false;
  while (!stop.stop_requested()) {
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    uint32_t rv =
        state->library->Connect(state->context, state->reader.c_str(), SCARD_SHARE_EXCLUSIVE,
                                card::kPreferredProtocols, &card, &protocol);
    // Any failed connect (no card, one another client holds, a reader that answers nothing)
    // means no usable card: once one connects, the prompt has what it waits for.
    if (rv != 0) {
      seenAbsent = true;
    } else {
      // Still the card that was in the reader (or stopped meanwhile): it is let go when this goes.
      card::CardHandle connection(state->library, card);
      bool handed = false;
      if (seenAbsent) {
        std::lock_guard lock(state->handover);
        if (!stop.stop_requested()) {
          state->card = std::move(connection);
          state->protocol = protocol;
          state->cardBack = handed = true;
        }
      }
      if (handed) {
        state->control.EndOk();
        return;
      }
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

dialogs::DialogEnd ReinsertCardDialog::DoModal(const card::PcscContext& context,
                                               const std::string& reader, card::CardHandle& card,
                                               DWORD& protocol) {
  auto state = std::make_shared<WatcherState>();
  if (context.IsOpen()) {
    state->library = context.Library();
    state->context = context.Handle();
  }
  state->reader = reader;
  base::StoppableThread watcher([state](std::stop_token stop) { WatchForCard(state, stop); });

  dialogs::CardPromptRequest request{dialogs::CardPromptKind::Reinsert, m_prompt};
  dialogs::DialogEnd end = m_dialogs.RunCardPrompt(request, state->control);
  // The card-back message came only if the watcher made the connection; any other end
  // (Cancel, Escape, Enter) stops the watcher first. One stuck in the library is left behind.
  (void)watcher.StopWithin(kWatcherStopWait);
  std::lock_guard lock(state->handover);
  if (state->cardBack) {
    state->cardBack = false;
    if (end == dialogs::DialogEnd::Ok) {
      card = std::move(state->card);
      protocol = state->protocol;
    } else {
      state->card.Close();
    }
  }
  return end;
}

base::StoppableThread* CardNoticeDialog::Start() {
  m_thread = base::StoppableThread([this](std::stop_token stop) { PromptThreadProc(stop); });
  return &m_thread;
}

void CardNoticeDialog::PromptThreadProc(std::stop_token stop) {
  // A stop request ends the notice as the poller's OK does.
  std::stop_callback endOnStop(stop, [this] { m_control.EndOk(); });
  dialogs::CardPromptRequest request{dialogs::CardPromptKind::Notice, m_prompt};
  if (m_dialogs.RunCardPrompt(request, m_control) == dialogs::DialogEnd::Cancel &&
      !m_control.EndedOk())
    m_cancelled = 1;
  m_ended = true;
}

ResultCode WaitForCard(const card::PcscContext& context, const std::string& reader, bool bCheckCard,
                       CardNoticeDialog& notice, base::StoppableThread*& promptThread,
                       card::CardHandle& card, DWORD& activeProtocol) {
  DWORD shareMode = bCheckCard ? SCARD_SHARE_EXCLUSIVE : SCARD_SHARE_SHARED;
  bool seenAbsent = false;
  bool noticeStarted = false;
  auto startNotice = [&] {
    if (promptThread != nullptr) return;
    promptThread = notice.Start();
    noticeStarted = true;
  };
  for (;;) {
    std::this_thread::sleep_for(kPollInterval);
    if (notice.Cancelled()) {
      promptThread = nullptr;
      return RC_READER_CANCELLED;
    }
    // Enter closed the notice: the polling goes on without it, and its thread is done.
    if (noticeStarted && notice.Ended()) notice.Join();
    uint32_t rv = card.Connect(context, reader, shareMode, activeProtocol);
    if (rv == 0) {
      if (bCheckCard || seenAbsent) break;
      card.Close();
      startNotice();
    } else {
      seenAbsent = true;
      startNotice();
      shareMode = SCARD_SHARE_EXCLUSIVE;
    }
  }
  if (noticeStarted) notice.EndOk();
  promptThread = nullptr;
  return RC_OK;
}

}  // namespace kolvane::cardholder
