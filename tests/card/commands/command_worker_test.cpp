// The process's command worker: the calls of its holders run on one thread, a call past its
// bound gives that thread up without holding up the next call, and a second caller is not
// held up behind the first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "card/bounded_call.h"

namespace kolvane::card {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kAmple{10000};

// A gate a call waits at until it is opened.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  bool reached = false;
  void Wait() {
    std::unique_lock lock(mutex);
    reached = true;
    opened.notify_all();
    opened.wait(lock, [&] { return open; });
  }
  void AwaitReached() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return reached; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
};

std::thread::id RunAndTellThread() {
  std::thread::id id;
  EXPECT_TRUE(RunBounded([&] { id = std::this_thread::get_id(); }, kAmple));
  return id;
}

TEST(CommandWorkerTest, TheCallsOfAHeldWorkerRunOnOneThreadOfTheirOwn) {
  CommandWorkerHold worker = HoldCommandWorker();
  ASSERT_TRUE(worker);
  const std::thread::id first = RunAndTellThread();
  EXPECT_NE(first, std::this_thread::get_id());
  EXPECT_EQ(RunAndTellThread(), first);
  EXPECT_EQ(RunAndTellThread(), first);
  // Every holder holds the same worker.
  EXPECT_EQ(HoldCommandWorker(), worker);
}

TEST(CommandWorkerTest, ACallPastItsBoundGivesItsThreadUpAndTheNextCallGoesOn) {
  CommandWorkerHold worker = HoldCommandWorker();
  ASSERT_TRUE(worker);
  const std::thread::id before = RunAndTellThread();
  auto gate = std::make_shared<Gate>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(RunBounded(
      [gate, finished] {
        gate->Wait();
        *finished = true;
      },
      milliseconds(100)));
  // The stuck call still holds its thread; the next call gets another and returns.
  const std::thread::id after = RunAndTellThread();
  EXPECT_NE(after, before);
  EXPECT_FALSE(*finished);
  gate->Open();
  for (int i = 0; i < 500 && !*finished; ++i) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_TRUE(*finished);
  EXPECT_EQ(RunAndTellThread(), after);
}

TEST(CommandWorkerTest, ASecondCallerIsNotHeldUpBehindACallOnTheWorker) {
  CommandWorkerHold worker = HoldCommandWorker();
  ASSERT_TRUE(worker);
  auto gate = std::make_shared<Gate>();
  std::thread first([gate] { EXPECT_TRUE(RunBounded([gate] { gate->Wait(); }, kAmple)); });
  gate->AwaitReached();
  bool ran = false;
  EXPECT_TRUE(RunBounded([&] { ran = true; }, kAmple));
  EXPECT_TRUE(ran);
  gate->Open();
  first.join();
}

TEST(CommandWorkerTest, TheWorkersThreadGoesWithItsLastHolder) {
  std::weak_ptr<CommandWorker> seen;
  {
    CommandWorkerHold worker = HoldCommandWorker();
    ASSERT_TRUE(worker);
    StartCommandWorker(*worker);
    RunAndTellThread();
    seen = worker;
  }
  EXPECT_TRUE(seen.expired());
  // Without a holder each call still runs, on a thread of its own.
  EXPECT_NE(RunAndTellThread(), std::this_thread::get_id());
}

}  // namespace
}  // namespace kolvane::card
