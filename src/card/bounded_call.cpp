#include "card/bounded_call.h"

#include <memory>
#include <system_error>

#include "base/stoppable_thread.h"

namespace kolvane::card {

bool RunBounded(std::function<void()> call, std::chrono::milliseconds bound) {
  auto shared = std::make_shared<std::function<void()>>(std::move(call));
  base::StoppableThread worker;
  try {
    worker = base::StoppableThread([shared](std::stop_token) { (*shared)(); });
  } catch (const std::system_error&) {
    (*shared)();
    return true;
  }
  // A PC/SC call cannot be asked to stop: past the bound it is left to end on its own.
  return worker.StopWithin(bound);
}

}  // namespace kolvane::card
