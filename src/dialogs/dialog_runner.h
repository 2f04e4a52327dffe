#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/wipe.h"

namespace kolvane::dialogs {

// The 8-byte block VERIFY carries: the PIN's digits as nibbles, the rest 0xF. Wipes itself.
using PinBlock = base::SecretBytes<8>;

enum class DialogEnd { Ok, Cancel };
enum class MessageIcon { None, Warning, Error };

// Lets another thread end a card prompt with OK, whether or not its window has appeared yet.
// The card logic owns it; the runner attaches the way to end the prompt while it shows it.
class PromptControl {
 public:
  // Ends the prompt with OK. Safe from any thread; later calls do nothing.
  void EndOk() {
    std::function<void()> endNow;
    {
      std::lock_guard lock(m_mutex);
      if (m_endedOk) return;
      m_endedOk = true;
      endNow = m_endNow;
    }
    m_changed.notify_all();
    if (endNow) endNow();
  }
  bool EndedOk() const {
    std::lock_guard lock(m_mutex);
    return m_endedOk;
  }
  // For runners: `endNow` is called (from the ending thread) when EndOk comes; at once when it
  // already came. Detach before the dialog goes away.
  void Attach(std::function<void()> endNow) {
    bool already;
    {
      std::lock_guard lock(m_mutex);
      already = m_endedOk;
      if (!already) m_endNow = std::move(endNow);
    }
    if (already && endNow) endNow();
  }
  void Detach() {
    std::lock_guard lock(m_mutex);
    m_endNow = nullptr;
  }
  // For runners without a window: waits until EndOk or until `ms` passed; true when ended.
  bool WaitEndedOk(int ms) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_endedOk; });
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_endedOk = false;
  std::function<void()> m_endNow;
};

// Resource 255 in its two uses: the re-insert prompt of Login and Transact, and the card
// notice of GenerateTAC.
enum class CardPromptKind { Reinsert, Notice };

struct CardPromptRequest {
  CardPromptKind kind = CardPromptKind::Reinsert;
  std::string prompt;  // UTF-8
};

struct ConfirmRequest {
  std::vector<std::string> accounts;  // UTF-8, in card order
  std::string page;                   // the confirmation page (HTML), UTF-8
  uint32_t color = 0x000066FF;        // 0x00BBGGRR, for the prompt and the page
};

// Every user interaction of the component. Each call blocks the asking thread until the dialog
// ends; asks are served one at a time. All texts are UTF-8.
class DialogRunner {
 public:
  virtual ~DialogRunner() = default;

  // Reader selection (two or more readers). The result indexes `readers` as given.
  virtual std::optional<size_t> ChooseReader(const std::vector<std::string>& readers) = 0;

  // PIN entry; `prompt` replaces the default "請輸入晶片金融卡密碼:" when not empty.
  // True on OK with `block` filled; false on Cancel.
  virtual bool EnterPin(const std::string& prompt, PinBlock& block) = 0;

  // Account selection and confirmation. The result indexes `request.accounts`.
  virtual std::optional<size_t> ConfirmTransaction(const ConfirmRequest& request) = 0;

  // Re-insert prompt or card notice, until the user ends it or `control.EndOk()` comes.
  // Ok also for Enter, which ends the prompt without the card.
  virtual DialogEnd RunCardPrompt(const CardPromptRequest& request, PromptControl& control) = 0;

  // Message box with caption, icon and one OK button.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;

  // Ends every open dialog as cancelled, and every later ask at once: the page went away.
  virtual void CancelAll() = 0;

  // A dialog will soon be asked for (an operation has begun): start what showing it needs,
  // so that the card steps meanwhile hide that time. Any thread; may wait, shows nothing.
  virtual void Prepare() {}
};

}  // namespace kolvane::dialogs
