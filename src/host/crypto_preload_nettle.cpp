/*
 * Forwards to the Nettle loader; what the wait returns is dropped, so callers learn nothing from
 * it here.
 */
#include "host/crypto_preload.h"

#include "platform/posix/nettle.h"

namespace kolvane::host {

void PreloadCrypto() { platform::PrepareNettle(); }
void AwaitCrypto() { static_cast<void>(platform::AwaitNettle()); }
void AbandonCryptoPreload() { platform::AbandonNettlePreparation(); }

}  // namespace kolvane::host
