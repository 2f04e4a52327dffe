#include "host/request_queue.h"

namespace kolvane::host {

RequestQueue::RequestQueue(Stream in, std::function<void()> onEnd,
                           std::function<bool(const Item&)> refuse)
    : m_in(in), m_onEnd(std::move(onEnd)), m_refuse(std::move(refuse)) {}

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
    item.status = ReadFrame(m_in, item.frame);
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

void RequestQueue::StartReading() {
  if (!m_reader.Started() && !m_ended)
    m_reader = base::StoppableThread([this](std::stop_token) { ReadLoop(); });
}

bool RequestQueue::QuietFor(std::chrono::milliseconds timeout) const {
  if (m_reader.Started() || m_ended) return false;
  return InputQuietFor(m_in, timeout);
}

RequestQueue::Item RequestQueue::ReadHere() {
  for (;;) {
    Item item;
    item.status = ReadFrame(m_in, item.frame);
    if (item.status == FrameStatus::Ok) return item;
    // Nothing runs that end of input must stop: the serving thread is here.
    if (item.status != FrameStatus::TooLarge || !m_refuse(item)) {
      m_ended = true;
      return Item{FrameStatus::End, {}};
    }
  }
}

RequestQueue::Item RequestQueue::Next() {
  if (!m_reader.Started()) {
    if (m_ended) return Item{FrameStatus::End, {}};
    return ReadHere();
  }
  std::unique_lock lock(m_mutex);
  m_ready.wait(lock, [&] { return !m_items.empty() || m_ended; });
  if (m_items.empty()) return Item{FrameStatus::End, {}};
  Item item = std::move(m_items.front());
  m_items.pop_front();
  m_waitingBytes -= item.frame.size();
  return item;
}

}  // namespace kolvane::host
