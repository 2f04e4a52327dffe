#include "host/request_queue.h"

namespace kolvane::host {

RequestQueue::RequestQueue(int fd, std::function<void()> onEnd)
    : m_fd(fd), m_onEnd(std::move(onEnd)), m_reader([this] { ReadLoop(); }) {}

RequestQueue::~RequestQueue() {
  // The reader ends only with the input; the host leaves once it has seen that.
  if (m_reader.joinable()) m_reader.join();
}

void RequestQueue::ReadLoop() {
  for (;;) {
    Item item;
    item.status = ReadFrame(m_fd, item.frame);
    const bool last = item.status == FrameStatus::End || item.status == FrameStatus::Broken;
    {
      std::lock_guard lock(m_mutex);
      if (last)
        m_ended = true;
      else
        m_items.push_back(std::move(item));
    }
    m_ready.notify_all();
    if (last) {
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
  return item;
}

}  // namespace kolvane::host
