#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "base/stoppable_thread.h"

#include "host/native_messaging.h"

namespace kolvane::host {

// Reads frames on its own thread so that end of input is seen while an operation runs (and
// can end its dialogs); the serving thread takes the frames one at a time, in order. What waits
// is bounded: a frame beyond the bounds, or over the size limit, is not queued but answered at
// once on the reading thread, ahead of the replies to the frames waiting. Until the first
// operation the serving thread reads for itself: the quick calls a page makes first need no
// thread, and a host that only answers them never starts one.
class RequestQueue {
 public:
  static constexpr size_t kMaxWaitingFrames = 16;
  static constexpr size_t kMaxWaitingBytes = 8 * 1024 * 1024;

  struct Item {
    FrameStatus status;
    std::string frame;
  };

  // `onEnd` runs on the reading thread when input ends. `refuse` answers a frame that is not
  // queued (status TooLarge, or Ok when the bounds are reached); false from it means the output
  // is gone, and reading ends as at end of input.
  RequestQueue(Stream in, std::function<void()> onEnd, std::function<bool(const Item&)> refuse);
  ~RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // The next frame (status Ok); status End once input has ended and every frame was taken.
  Item Next();
  // Serving thread, before a call that may wait long: reading moves to the reading thread, so
  // that end of input is seen (and `onEnd` runs) while the call runs. Later calls do nothing.
  void StartReading();
  // Serving thread: true when, before the reading thread runs, no input comes within `timeout`
  // (the page has paused); false as soon as some does, and once the reading thread runs.
  bool QuietFor(std::chrono::milliseconds timeout) const;
  // For a host that leaves before its input ends: the reading thread is left to the exit.
  void Abandon() { m_reader.Leave(); }

 private:
  void ReadLoop();
  // Reads on the serving thread, answering refused frames, until a frame to serve or the end.
  Item ReadHere();
  // False when the bounds leave no room for the item.
  bool Enqueue(Item& item);

  Stream m_in;
  std::function<void()> m_onEnd;
  std::function<bool(const Item&)> m_refuse;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<Item> m_items;
  size_t m_waitingBytes = 0;
  bool m_ended = false;
  // Blocked in read() most of its life, it ends with the input, never on request.
  base::StoppableThread m_reader;
};

}  // namespace kolvane::host
