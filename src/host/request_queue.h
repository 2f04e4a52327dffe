#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/native_messaging.h"

namespace kolvane::host {

// Reads frames on its own thread so that end of input is seen while an operation runs (and
// can end its dialogs); the serving thread takes the frames one at a time, in order.
class RequestQueue {
 public:
  struct Item {
    FrameStatus status;
    std::string frame;
  };

  // `onEnd` runs on the reading thread when input ends.
  RequestQueue(int fd, std::function<void()> onEnd);
  ~RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // The next frame; status End once input has ended and every frame was taken.
  Item Next();

 private:
  void ReadLoop();

  int m_fd;
  std::function<void()> m_onEnd;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<Item> m_items;
  bool m_ended = false;
  std::thread m_reader;
};

}  // namespace kolvane::host
