#include "base/stoppable_thread.h"

namespace kolvane::base {

StoppableThread::StoppableThread(std::function<void(std::stop_token)> body)
    : m_done(std::make_shared<Done>()),
      m_thread([done = m_done, body = std::move(body)](std::stop_token stop) {
        body(std::move(stop));
        std::lock_guard lock(done->mutex);
        done->done = true;
        done->changed.notify_all();
      }) {}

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
