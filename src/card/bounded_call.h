#pragma once
#include <chrono>
#include <functional>

namespace kolvane::card {

// Runs `call` on a thread of its own and waits for it at most `bound`. True when it returned
// within the bound; false when it is still running, and then it finishes (or stays blocked) on
// its own: everything it uses must be owned by the function. When no thread can be started the
// call runs on the caller's thread.
bool RunBounded(std::function<void()> call, std::chrono::milliseconds bound);

}  // namespace kolvane::card
