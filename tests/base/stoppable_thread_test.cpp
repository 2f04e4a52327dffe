#include "base/stoppable_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kolvane::base {
namespace {

using namespace std::chrono_literals;

// A gate a body waits at: opened by the test, or, for a body that listens, by a stop request.
struct Gate {
  void Open() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
  }
  void WaitOrStop(const std::stop_token& stop) {
    std::stop_callback onStop(stop, [this] { Open(); });
    Wait();
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
};

// What a body saw, shared with it so that it may outlive the test's frame.
struct Seen {
  std::atomic<bool> ended{false};
  std::atomic<bool> stopRequested{false};
};

// Every way an owner ends a thread asks the body to stop and returns only once it has.
TEST(StoppableThread, EachWayOfStoppingAsksTheBodyAndWaitsForIt) {
  struct Case {
    const char* name;
    std::function<void(std::optional<StoppableThread>&)> stop;
  } cases[] = {
      {.name = "Stop", .stop = [](auto& t) { t->Stop(); }},
      {.name = "StopWithin", .stop = [](auto& t) { EXPECT_TRUE(t->StopWithin(60s)); }},
      {.name = "destroyed", .stop = [](auto& t) { t.reset(); }},
      {.name = "another assigned over it", .stop = [](auto& t) { *t = StoppableThread(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto gate = std::make_shared<Gate>();
    auto seen = std::make_shared<Seen>();
    std::optional<StoppableThread> thread(std::in_place, [gate, seen](std::stop_token stop) {
      gate->WaitOrStop(stop);
      seen->stopRequested = stop.stop_requested();
      seen->ended = true;
    });
    EXPECT_TRUE(thread->Started());
    c.stop(thread);
    EXPECT_TRUE(seen->ended) << "returned before the body did";
    EXPECT_TRUE(seen->stopRequested);
    if (thread) {
      EXPECT_FALSE(thread->Started());
    }
  }
}

// The reader's way: a body that ends by itself is waited for, and is never asked to stop.
TEST(StoppableThread, JoinWaitsForABodyThatEndsByItselfWithoutAskingIt) {
  auto seen = std::make_shared<Seen>();
  StoppableThread thread([seen](std::stop_token stop) {
    std::this_thread::sleep_for(50ms);
    seen->stopRequested = stop.stop_requested();
    seen->ended = true;
  });
  thread.Join();
  EXPECT_TRUE(seen->ended);
  EXPECT_FALSE(seen->stopRequested);
  EXPECT_FALSE(thread.Started());
}

// A body stuck where no stop request reaches it (a PC/SC call) is left after the bound; it goes
// on with what it shares and ends by itself once its call returns.
TEST(StoppableThread, ABodyStuckPastTheBoundIsLeftAndEndsByItself) {
  auto gate = std::make_shared<Gate>();
  auto seen = std::make_shared<Seen>();
  const int before = StoppableThread::Running();
  {
    StoppableThread thread([gate, seen](std::stop_token stop) {
      gate->Wait();
      seen->stopRequested = stop.stop_requested();
      seen->ended = true;
    });
    EXPECT_FALSE(thread.StopWithin(100ms));
    EXPECT_FALSE(thread.Started()) << "left: no longer its owner's";
    EXPECT_FALSE(seen->ended);
  }  // its owner goes, without waiting
  EXPECT_FALSE(seen->ended);
  EXPECT_EQ(StoppableThread::Running(), before + 1) << "a left body still counts";
  gate->Open();
  for (int i = 0; i < 500 && StoppableThread::Running() != before; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(seen->ended);
  EXPECT_TRUE(seen->stopRequested) << "the request stays with the body";
  EXPECT_EQ(StoppableThread::Running(), before) << "until it has returned";
}

}  // namespace
}  // namespace kolvane::base
