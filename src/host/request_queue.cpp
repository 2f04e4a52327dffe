#include "host/request_queue.h"

namespace kolvane::host {

RequestQueue::RequestQueue(int fd, std::function<void()> onEnd,
                           std::function<bool(const Item&)> refuse)
    : m_fd(fd),
      m_onEnd(std::move(onEnd)),
      m_refuse(std::move(refuse)),
      m_reader([this](std::stop_token) { ReadLoop(); }) {}

RequestQueue::~RequestQueue() {
  // The reader ends only with the input; the host leaves once it has seen that.
  m_reader.Join();
}

bool RequestQueue::Enqueue(Item& item) {
  {
    std::lock_guard lock(m_mutex);
    if (m_items.size() >= kMaxWaitingFrames ||
        item.frame.size() > kMaxWaitingBytes - m_waitingBytes)
      return false;
    m_waitingBytes += item.frame.size();
    m_items.push_back(std::move(item));
  }
  m_ready.notify_all();
  return true;
}

void RequestQueue::ReadLoop() {
  for (;;) {
    Item item;
    item.status = ReadFrame(m_fd, item.frame);
    bool last = item.status == FrameStatus::End || item.status == FrameStatus::Broken;
    // Refused frames are answered here: the serving thread may be held by a dialog for long.
    if (!last && (item.status == FrameStatus::TooLarge || !Enqueue(item))) last = !m_refuse(item);
    if (last) {
      {
        std::lock_guard lock(m_mutex);
        m_ended = true;
      }
      m_ready.notify_all();
      if (m_onEnd) m_onEnd();
      return;
    }
  }
}

RequestQueue::Item RequestQueue::Next() {
  std::unique_lock lock(m_mutex);
  m_ready.wait(lock, [&] { return !m_items.empty() || m_ended; });
  if (m_items.empty()) return Item{FrameStatus::End, {}};
  Item item = std::move(m_items.front());
  m_items.pop_front();
  m_waitingBytes -= item.frame.size();
  return item;
}

}  // namespace kolvane::host
