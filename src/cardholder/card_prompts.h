#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/result_code.h"
#include "card/pcsc_handles.h"
#include "card/winscard_binding.h"
#include "dialogs/dialog_runner.h"

namespace kolvane::cardholder {

inline constexpr const char* kReinsertPrompt = "為加強網路交易安全，請重新插入晶片金融卡";
inline constexpr const char* kInsertPrompt = "請插入晶片金融卡";
inline constexpr const char* kNoticePrompt = "為加強網路交易安全，請您重新插入晶片金融卡";

// The re-insert prompt of Login and Transact. While it is up its card watcher connects every
// 100 ms and ends it with OK once the card has been out and is back, leaving the new exclusive
// connection in the places it was handed.
class ReinsertCardDialog {
 public:
  explicit ReinsertCardDialog(dialogs::DialogRunner& dialogs);
  ~ReinsertCardDialog();
  ReinsertCardDialog(const ReinsertCardDialog&) = delete;
  ReinsertCardDialog& operator=(const ReinsertCardDialog&) = delete;

  void SetPrompt(std::string prompt) { m_prompt = std::move(prompt); }

  // The watcher connects through the context's library, and keeps it loaded while it runs.
  const card::PcscContext* m_pContext = nullptr;
  card::CardHandle* m_pCard = nullptr;
  const std::string* m_pReaderName = nullptr;
  DWORD* m_pProtocol = nullptr;

  // Shows the prompt until the card is back (Ok), Enter (Ok, no card) or Cancel.
  dialogs::DialogEnd DoModal();

 private:
  struct WatcherState;
  void StopWatcher();

  dialogs::DialogRunner& m_dialogs;
  std::string m_prompt = kReinsertPrompt;
  std::shared_ptr<WatcherState> m_watch;
  std::thread m_watcherThread;
};

// The card notice of GenerateTAC: shown on a thread of its own while the page's thread polls the
// reader; the user may cancel it, the poller ends it with OK.
class CardNoticeDialog {
 public:
  explicit CardNoticeDialog(dialogs::DialogRunner& dialogs) : m_dialogs(dialogs) {}
  ~CardNoticeDialog() { Join(); }
  CardNoticeDialog(const CardNoticeDialog&) = delete;
  CardNoticeDialog& operator=(const CardNoticeDialog&) = delete;

  // Starts the notice thread; returns it (the component's m_pPromptThread).
  std::thread* Start();
  bool Cancelled() const { return m_cancelled.load() == 1; }
  // Ends the notice with OK, whether or not its window has appeared.
  void EndOk() { m_control.EndOk(); }
  // The notice has closed (Enter, Cancel, or EndOk).
  bool Ended() const { return m_ended.load(); }
  // Waits for the notice thread to end.
  void Join();

 private:
  void PromptThreadProc();

  dialogs::DialogRunner& m_dialogs;
  std::string m_prompt = kNoticePrompt;
  std::atomic<int> m_cancelled{0};
  std::atomic<bool> m_ended{false};
  dialogs::PromptControl m_control;
  std::thread m_thread;
};

// Whether a failed connect means that no card is in the reader. Anything else (a card another
// client holds, a reader that answers nothing) says nothing about the card having left.
bool IsCardAbsent(uint32_t connectResult);

// Waits until a usable card is connected in `reader`, showing the notice when one must be taken
// out and put back (bCheckCard false) or when none is there. RC_READER_CANCELLED when the user
// cancels the notice. `promptThread` is the component's m_pPromptThread.
ResultCode WaitForCard(const card::PcscContext& context, const std::string& reader, bool bCheckCard,
                       CardNoticeDialog& notice, std::thread*& promptThread, card::CardHandle& card,
                       DWORD& activeProtocol);

}  // namespace kolvane::cardholder
