#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace kolvane::base {

// The one way the process runs a thread of its own, and the one way it asks one to end: a stop
// request on the body's token. The body reacts where it waits: a polling loop checks the token,
// a blocking wait registers a std::stop_callback that ends the wait. Its owner then joins it, or,
// when the body may be stuck in a call nothing can interrupt (a PC/SC call, a read), waits a
// bounded time and leaves it to end on its own; such a body shares ownership of all it touches.
class StoppableThread {
 public:
  StoppableThread() = default;
  // Starts `body` at once; std::system_error when no thread can be started.
  explicit StoppableThread(std::function<void(std::stop_token)> body);
  // Requests stop and joins, unless the thread was left.
  ~StoppableThread() { Stop(); }
  StoppableThread(StoppableThread&&) = default;
  StoppableThread& operator=(StoppableThread&& other) noexcept {
    Stop();
    m_done = std::move(other.m_done);
    m_thread = std::move(other.m_thread);
    return *this;
  }

  // Running, or ended and not yet joined.
  bool Started() const { return m_thread.joinable(); }
  // Requests stop and waits for the body to return.
  void Stop();
  // Requests stop and waits at most `bound`. True when the body returned (the thread is
  // joined); false when it still runs, and is then left to end on its own.
  bool StopWithin(std::chrono::milliseconds bound);
  // Waits for a body that ends by itself (the reader ends with its input), asking nothing.
  void Join();
  // Leaves the thread to the process's exit: the host is about to _exit.
  void Leave();

  // Bodies of the process that have not returned yet, left ones included: a module that runs
  // them must stay loaded until none is left.
  static int Running();

 private:
  struct Done {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  std::shared_ptr<Done> m_done;
  std::jthread m_thread;
};

}  // namespace kolvane::base
