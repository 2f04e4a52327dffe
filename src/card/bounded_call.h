#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace kolvane::card {

// The thread that runs the process's bounded calls one after another, so that a card command
// costs no thread of its own. It lives while someone holds it (the host for its life, the
// Windows component's objects for theirs) and goes, joined, with the last holder; its thread
// starts at the first call, or at Start.
class CommandWorker;
using CommandWorkerHold = std::shared_ptr<CommandWorker>;

// Holds the process's worker, making it when none is held; null when it cannot be made, and
// the calls then run as if none were held.
CommandWorkerHold HoldCommandWorker() noexcept;

// Starts the worker's thread unless it runs: a holder that counts its threads before the first
// card command sees it from then on. Nothing when no thread can be started.
void StartCommandWorker(CommandWorker& worker) noexcept;

// Runs `call` and waits for it at most `bound`: on the process's worker while one is held and
// no other caller uses it, else on a thread of its own. True when it returned within the bound;
// false when it is still running, and then it finishes (or stays blocked) on its own, its
// thread given up: everything it uses must be owned by the function. When no thread can be
// started the call runs on the caller's thread.
bool RunBounded(std::function<void()> call, std::chrono::milliseconds bound);

}  // namespace kolvane::card
