#pragma once

namespace kolvane::host {

// The cryptography the operations need, loaded ahead of them where it is a library of its own
// (Nettle on POSIX, see platform/posix/nettle.h); on Windows CryptoAPI comes with the process
// and these do nothing.
// Starts loading it on a thread of its own, once; returns at once.
void PreloadCrypto();
// Loads it here, or waits for the load PreloadCrypto started, so that no thread of it is left.
void AwaitCrypto();
// For a host that leaves: a load still running is not waited for.
void AbandonCryptoPreload();

}  // namespace kolvane::host
