#include "cardholder/card_prompts.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kolvane::cardholder {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kWatcherStopWait = std::chrono::milliseconds(5000);

constexpr uint32_t kNoSmartcard = 0x8010000C;  // SCARD_E_NO_SMARTCARD
constexpr uint32_t kRemovedCard = 0x80100069;  // SCARD_W_REMOVED_CARD

}  // namespace

// What the watcher works on. It is shared so that a watcher that is stuck in the PC/SC library
// past the stop wait touches only this, never the prompt or the component's members.
struct ReinsertCardDialog::WatcherState {
  std::shared_ptr<const card::PcscLibrary> library = card::PcscLibrary::None();
  SCARDCONTEXT context = 0;
  std::string reader;
  std::atomic<int> stop{0};
  // Set by the watcher when the card is back; the connection it made.
  std::atomic<bool> cardBack{false};
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  dialogs::PromptControl control;
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  bool done = false;
};

ReinsertCardDialog::ReinsertCardDialog(dialogs::DialogRunner& dialogs) : m_dialogs(dialogs) {}

ReinsertCardDialog::~ReinsertCardDialog() { StopWatcher(); }

void ReinsertCardDialog::StopWatcher() {
  if (!m_watch) return;
  m_watch->stop = 1;
  bool ended;
  {
    std::unique_lock lock(m_watch->doneMutex);
    ended = m_watch->doneChanged.wait_for(lock, kWatcherStopWait, [&] { return m_watch->done; });
  }
  if (m_watcherThread.joinable()) {
    if (ended)
      m_watcherThread.join();
    else
      m_watcherThread.detach();  // it holds its own state and disconnects what it connects
  }
}

dialogs::DialogEnd ReinsertCardDialog::DoModal() {
  auto state = std::make_shared<WatcherState>();
  if (m_pContext && m_pContext->IsOpen()) {
    state->library = m_pContext->Library();
    state->context = m_pContext->Handle();
  }
  state->reader = m_pReaderName ? *m_pReaderName : std::string();
  m_watch = state;

  m_watcherThread = std::thread([state] {
    bool seenAbsent = false;
    while (state->stop.load() == 0) {
      SCARDHANDLE card = 0;
      DWORD protocol = 0;
      uint32_t rv =
          state->library->Connect(state->context, state->reader.c_str(), SCARD_SHARE_EXCLUSIVE,
                                  card::kPreferredProtocols, &card, &protocol);
      if (rv != 0) {
        if (IsCardAbsent(rv)) seenAbsent = true;
      } else if (seenAbsent && state->stop.load() == 0) {
        state->card = card;
        state->protocol = protocol;
        state->cardBack = true;
        state->control.EndOk();
        break;
      } else {
        // Still the card that was in the reader (or stopped meanwhile): let it go.
        state->library->Disconnect(card, SCARD_LEAVE_CARD);
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    std::lock_guard lock(state->doneMutex);
    state->done = true;
    state->doneChanged.notify_all();
  });

  dialogs::CardPromptRequest request{dialogs::CardPromptKind::Reinsert, m_prompt};
  dialogs::DialogEnd end = m_dialogs.RunCardPrompt(request, state->control);
  // The card-back message came only if the watcher made the connection; any other end
  // (Cancel, Escape, Enter) stops the watcher first.
  StopWatcher();
  if (state->cardBack) {
    card::CardHandle connection(state->library, state->card);
    if (end == dialogs::DialogEnd::Ok && m_pCard) {
      *m_pCard = std::move(connection);
      if (m_pProtocol) *m_pProtocol = state->protocol;
    }
  }
  m_watch.reset();
  return end;
}

std::thread* CardNoticeDialog::Start() {
  m_thread = std::thread([this] { PromptThreadProc(); });
  return &m_thread;
}

void CardNoticeDialog::PromptThreadProc() {
  dialogs::CardPromptRequest request{dialogs::CardPromptKind::Notice, m_prompt};
  if (m_dialogs.RunCardPrompt(request, m_control) == dialogs::DialogEnd::Cancel &&
      !m_control.EndedOk())
    m_cancelled = 1;
  m_ended = true;
}

void CardNoticeDialog::Join() {
  if (m_thread.joinable()) {
    m_control.EndOk();
    m_thread.join();
  }
}

bool IsCardAbsent(uint32_t connectResult) {
  return connectResult == kNoSmartcard || connectResult == kRemovedCard;
}

ResultCode WaitForCard(const card::PcscContext& context, const std::string& reader, bool bCheckCard,
                       CardNoticeDialog& notice, std::thread*& promptThread, card::CardHandle& card,
                       DWORD& activeProtocol) {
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
      if (IsCardAbsent(rv)) seenAbsent = true;
      startNotice();
      shareMode = SCARD_SHARE_EXCLUSIVE;
    }
  }
  if (noticeStarted) notice.EndOk();
  promptThread = nullptr;
  return RC_OK;
}

}  // namespace kolvane::cardholder
