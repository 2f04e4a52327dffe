#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kolvane::host {

// After end of input the host has a short grace to finish by itself: the running operation ends
// (its dialogs are cancelled), replies, and the objects are released. An operation that cannot
// end (a card that stopped answering, a wait for a card with no notice up) does not keep the
// host: past the grace the process leaves at once. pcscd frees what a client that is gone held.
class ExitDeadline {
 public:
  static constexpr std::chrono::milliseconds kGrace{500};

  // Waits until Finished() or the grace has passed; in the second case leaves with `status`.
  void AwaitOrLeave(int status, std::chrono::milliseconds grace = kGrace);
  // The host has finished by itself.
  void Finished();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_finished = false;
};

}  // namespace kolvane::host
