#include "card/bounded_call.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/stoppable_thread.h"

namespace kolvane::card {

// One thread at a time runs the calls (a lane); a lane whose call overran is given up to that
// call, with what it shares with its callers, and the next call gets a new lane.
class CommandWorker {
 public:
  CommandWorker() = default;
  // Only an idle lane is left here: it is stopped and joined.
  ~CommandWorker() = default;
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Nothing when another caller's call runs here; else whether `call` returned within `bound`.
  // std::system_error when no lane can be started (`call` is then untouched).
  std::optional<bool> TryRun(std::function<void()>& call, std::chrono::milliseconds bound) {
    std::unique_lock caller(m_callers, std::try_to_lock);
    if (!caller) return std::nullopt;
    if (!m_thread.Started()) StartLane();
    std::shared_ptr<Lane> lane = m_lane;
    const auto start = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(lane->mutex);
      lane->call = std::move(call);
      lane->answered = false;
      lane->posted = true;
    }
    // Told after the unlock, so that a worker that slept does not wake into a held mutex.
    lane->changed.notify_all();
    if (SpinUntil(lane->answered, start, kCallerSpin)) return true;
    std::unique_lock lock(lane->mutex);
    if (lane->changed.wait_until(lock, start + bound, [&] { return lane->answered.load(); }))
      return true;
    lock.unlock();
    // A PC/SC call cannot be asked to stop: the lane ends once the call does.
    m_thread.StopWithin(std::chrono::milliseconds(0));
    m_lane.reset();
    return false;
  }

  // std::system_error when no thread can be started.
  void Start() {
    std::lock_guard caller(m_callers);
    if (!m_thread.Started()) StartLane();
  }

 private:
  struct Lane {
    std::mutex mutex;
    std::condition_variable_any changed;
    std::function<void()> call;
    // Set under the mutex; read without it as well while a side spins.
    std::atomic<bool> posted = false;
    std::atomic<bool> answered = false;
  };

  // Waking a sleeping thread costs tens of microseconds. Most card commands answer within a
  // fraction of a millisecond and come in quick succession: the caller looks for the answer
  // this long before it sleeps, and the worker for the next call this long.
  static constexpr std::chrono::microseconds kCallerSpin{200};
  static constexpr std::chrono::microseconds kWorkerSpin{50};

  static bool SpinUntil(const std::atomic<bool>& flag, std::chrono::steady_clock::time_point from,
                        std::chrono::microseconds spin) {
    while (!flag.load()) {
      if (std::chrono::steady_clock::now() - from > spin) return false;
      std::this_thread::yield();
    }
    return true;
  }

  static void Serve(Lane& lane, const std::stop_token& stop) {
    for (;;) {
      SpinUntil(lane.posted, std::chrono::steady_clock::now(), kWorkerSpin);
      std::unique_lock lock(lane.mutex);
      if (!lane.changed.wait(lock, stop, [&] { return lane.posted.load(); })) return;
      lane.posted = false;
      std::function<void()> call = std::move(lane.call);
      lane.call = nullptr;
      lock.unlock();
      call();
      call = nullptr;  // what it holds goes before its caller hears of it
      lock.lock();
      lane.answered = true;
      lock.unlock();
      lane.changed.notify_all();
    }
  }

  void StartLane() {
    auto lane = std::make_shared<Lane>();
    m_thread = base::StoppableThread([lane](std::stop_token stop) { Serve(*lane, stop); });
    m_lane = std::move(lane);
  }

  std::mutex m_callers;
  std::shared_ptr<Lane> m_lane;
  base::StoppableThread m_thread;
};

namespace {

struct ProcessWorker {
  std::mutex mutex;
  std::weak_ptr<CommandWorker> worker;
};

ProcessWorker& Process() {
  // Never destroyed: a handle let go by a static destructor may still ask for it.
  static ProcessWorker* process = new ProcessWorker;
  return *process;
}

CommandWorkerHold HeldWorker() {
  ProcessWorker& process = Process();
  std::lock_guard lock(process.mutex);
  return process.worker.lock();
}

bool RunOnThreadOfItsOwn(std::function<void()> call, std::chrono::milliseconds bound) {
  auto shared = std::make_shared<std::function<void()>>(std::move(call));
  base::StoppableThread worker;
  try {
    worker = base::StoppableThread([shared](std::stop_token) { (*shared)(); });
  } catch (const std::system_error&) {
    (*shared)();
    return true;
  }
  // A PC/SC call cannot be asked to stop: past the bound it is left to end on its own.
  return worker.StopWithin(bound);
}

}  // namespace

CommandWorkerHold HoldCommandWorker() noexcept {
  try {
    ProcessWorker& process = Process();
    std::lock_guard lock(process.mutex);
    CommandWorkerHold worker = process.worker.lock();
    if (!worker) {
      worker = std::make_shared<CommandWorker>();
      process.worker = worker;
    }
    return worker;
  } catch (...) {
    return nullptr;
  }
}

void StartCommandWorker(CommandWorker& worker) noexcept {
  try {
    worker.Start();
  } catch (...) {
    // The first call starts it, or runs on a thread of its own.
  }
}

bool RunBounded(std::function<void()> call, std::chrono::milliseconds bound) {
  if (CommandWorkerHold worker = HeldWorker()) {
    try {
      if (std::optional<bool> answered = worker->TryRun(call, bound)) return *answered;
    } catch (const std::system_error&) {
      // No lane could be started; neither, most likely, can a thread of its own.
    }
  }
  return RunOnThreadOfItsOwn(std::move(call), bound);
}

}  // namespace kolvane::card
