#include "card/bounded_call.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kolvane::card {
namespace {

struct Completion {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

}  // namespace

bool RunBounded(std::function<void()> call, std::chrono::milliseconds bound) {
  auto completion = std::make_shared<Completion>();
  auto shared = std::make_shared<std::function<void()>>(std::move(call));
  std::thread worker;
  try {
    worker = std::thread([completion, shared] {
      (*shared)();
      std::lock_guard lock(completion->mutex);
      completion->done = true;
      completion->changed.notify_all();
    });
  } catch (const std::system_error&) {
    (*shared)();
    return true;
  }
  bool done;
  {
    std::unique_lock lock(completion->mutex);
    done = completion->changed.wait_for(lock, bound, [&] { return completion->done; });
  }
  if (done)
    worker.join();
  else
    worker.detach();
  return done;
}

}  // namespace kolvane::card
