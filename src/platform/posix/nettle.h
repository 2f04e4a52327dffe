#pragma once
#include <nettle/cbc.h>
#include <nettle/des.h>

namespace kolvane::platform {

// Nettle's triple DES, bound at run time: a library a tenth of libcrypto's size that is ready
// in a quarter of a millisecond, where libcrypto's load and cipher fetch take two, and stays
// loaded for the life of the process.
struct Nettle {
  decltype(&::nettle_des3_set_key) des3_set_key;
  decltype(&::nettle_des3_encrypt) des3_encrypt;
  decltype(&::nettle_des3_decrypt) des3_decrypt;
  decltype(&::nettle_cbc_encrypt) cbc_encrypt;
  decltype(&::nettle_cbc_decrypt) cbc_decrypt;
};

// The bound library, loaded on the first call (a call made meanwhile on another thread waits
// for it); nullptr when it cannot be loaded or lacks what is needed, on every call then.
const Nettle* LoadNettle();

// Starts the load on a thread of its own and returns at once, so that the first cryptographic
// use finds it done; the thread is joined by AwaitNettle, else when the process ends normally.
void PrepareNettle();

// LoadNettle, after joining the thread PrepareNettle started (if it did): no thread of the
// preparation is left. From the thread that called PrepareNettle.
const Nettle* AwaitNettle();

// For a process about to leave by _exit: the thread PrepareNettle started, if it still runs,
// is left to the exit rather than waited for. From the thread that called PrepareNettle.
void AbandonNettlePreparation();

}  // namespace kolvane::platform
