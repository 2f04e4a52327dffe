#include "platform/posix/nettle.h"

#include <mutex>

#include "base/stoppable_thread.h"
#include "platform/posix/run_time_library.h"

namespace kolvane::platform {
namespace {

bool Load(Nettle& lib) {
  // By its soname, as the loader would have found it at start-up; never unloaded, so that what
  // was bound from it stays valid for the process.
  void* handle = dlopen(KOLVANE_NETTLE_SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return false;
  return BindSymbol(handle, "nettle_des3_set_key", lib.des3_set_key) &&
         BindSymbol(handle, "nettle_des3_encrypt", lib.des3_encrypt) &&
         BindSymbol(handle, "nettle_des3_decrypt", lib.des3_decrypt) &&
         BindSymbol(handle, "nettle_cbc_encrypt", lib.cbc_encrypt) &&
         BindSymbol(handle, "nettle_cbc_decrypt", lib.cbc_decrypt);
}

// The preparing thread, joined at exit so that it never outlives the objects it uses.
struct Preparer {
  std::once_flag once;
  base::StoppableThread thread;
};

Preparer& Preparation() {
  static Preparer preparer;
  return preparer;
}

}  // namespace

const Nettle* LoadNettle() { return LoadOnce<Nettle, Load>(); }

void PrepareNettle() {
  Preparer& preparer = Preparation();
  std::call_once(preparer.once, [&] {
    preparer.thread = base::StoppableThread([](std::stop_token) { LoadNettle(); });
  });
}

const Nettle* AwaitNettle() {
  Preparer& preparer = Preparation();
  preparer.thread.Join();
  return LoadNettle();
}

void AbandonNettlePreparation() {
  Preparer& preparer = Preparation();
  preparer.thread.Leave();
}

}  // namespace kolvane::platform
