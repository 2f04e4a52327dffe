/*
 * Runs a body on a thread and reports its end through a shared Done record. The thread holds its
 * own reference to that record, so it can still signal after StopWithin has left it and the owner
 * is gone.
 */
#include "base/stoppable_thread.h"

#include <atomic>

namespace kolvane::base {
namespace {

std::atomic<int> g_running{0};

// Counts the body from before its thread exists until it has returned.
struct RunningCount {
  RunningCount() { ++g_running; }
  ~RunningCount() { --g_running; }
};

}  // namespace

StoppableThread::StoppableThread(std::function<void(std::stop_token)> body)
    : m_done(std::make_shared<Done>()) {
  auto counted = std::make_shared<RunningCount>();
  m_thread =
      std::jthread([done = m_done, body = std::move(body), counted](std::stop_token stop) mutable {
        body(std::move(stop));
        // Destroys what the body captured before the end is announced, so a successful StopWithin
        // means those captures are released too.
        body = nullptr;
        {
          std::lock_guard lock(done->mutex);
          done->done = true;
          done->changed.notify_all();
        }
        counted.reset();
      });
}

int StoppableThread::Running() { return g_running.load(); }

void StoppableThread::Stop() {
  m_thread.request_stop();
  Join();
}

bool StoppableThread::StopWithin(std::chrono::milliseconds bound) {
  if (!m_thread.joinable()) return true;
  m_thread.request_stop();
  bool done;
  {
    std::unique_lock lock(m_done->mutex);
    // The predicate also covers a body that finished before the wait began, whose notification
    // nobody heard.
    done = m_done->changed.wait_for(lock, bound, [&] { return m_done->done; });
  }
  if (done)
    m_thread.join();
  else
    Leave();
  return done;
}

void StoppableThread::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void StoppableThread::Leave() {
  if (m_thread.joinable()) m_thread.detach();
}

}  // namespace kolvane::base
