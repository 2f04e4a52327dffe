#pragma once
#include <atomic>
#include <stop_token>
#include <string>

#include "base/result_code.h"
#include "base/stoppable_thread.h"
#include "card/pcsc_handles.h"
#include "card/winscard_binding.h"
#include "dialogs/dialog_runner.h"

namespace kolvane::cardholder {

inline constexpr const char* kReinsertPrompt = "為加強網路交易安全，請重新插入晶片金融卡";
inline constexpr const char* kInsertPrompt = "請插入晶片金融卡";
inline constexpr const char* kNoticePrompt = "為加強網路交易安全，請您重新插入晶片金融卡";

// The re-insert prompt of Login and Transact. While it is up its card watcher connects every
// 100 ms and ends it with OK once a connect succeeds after one has failed: the card has been
// out, or unusable (another client held it), and is back.
class ReinsertCardDialog {
 public:
  explicit ReinsertCardDialog(dialogs::DialogRunner& dialogs) : m_dialogs(dialogs) {}
  ReinsertCardDialog(const ReinsertCardDialog&) = delete;
  ReinsertCardDialog& operator=(const ReinsertCardDialog&) = delete;

  void SetPrompt(std::string prompt) { m_prompt = std::move(prompt); }

  // Shows the prompt until the card is back in `reader` (Ok), Enter (Ok, no card) or Cancel.
  // When the card came back, `card` holds the new exclusive connection and `protocol` its
  // protocol; otherwise both are left as they were. The watcher connects through the
  // context's library and keeps it loaded while it runs, even when it outlives the prompt.
  dialogs::DialogEnd DoModal(const card::PcscContext& context, const std::string& reader,
                             card::CardHandle& card, DWORD& protocol);

 private:
  dialogs::DialogRunner& m_dialogs;
  std::string m_prompt = kReinsertPrompt;
};

// The card notice of GenerateTAC: shown on a thread of its own while the page's thread polls the
// reader; the user may cancel it, the poller ends it with OK.
class CardNoticeDialog {
 public:
  explicit CardNoticeDialog(dialogs::DialogRunner& dialogs) : m_dialogs(dialogs) {}
  ~CardNoticeDialog() { Join(); }
  CardNoticeDialog(const CardNoticeDialog&) = delete;
  CardNoticeDialog& operator=(const CardNoticeDialog&) = delete;

  // Starts the notice thread; returns it.
  base::StoppableThread* Start();
  bool Cancelled() const { return m_cancelled.load() == 1; }
  // Ends the notice with OK, whether or not its window has appeared.
  void EndOk() { m_control.EndOk(); }
  // The notice has closed (Enter, Cancel, or EndOk).
  bool Ended() const { return m_ended.load(); }
  // Ends the notice with OK (a stop request) and waits for its thread.
  void Join() { m_thread.Stop(); }

 private:
  void PromptThreadProc(std::stop_token stop);

  dialogs::DialogRunner& m_dialogs;
  std::string m_prompt = kNoticePrompt;
  std::atomic<int> m_cancelled{0};
  std::atomic<bool> m_ended{false};
  dialogs::PromptControl m_control;
  base::StoppableThread m_thread;
};

// Waits until a usable card is connected in `reader`, showing the notice when one must be taken
// out and put back (bCheckCard false) or when none is there. RC_READER_CANCELLED when the user
// cancels the notice. `promptThread` is the running notice thread, null while none runs.
ResultCode WaitForCard(const card::PcscContext& context, const std::string& reader, bool bCheckCard,
                       CardNoticeDialog& notice, base::StoppableThread*& promptThread,
                       card::CardHandle& card, DWORD& activeProtocol);

}  // namespace kolvane::cardholder
