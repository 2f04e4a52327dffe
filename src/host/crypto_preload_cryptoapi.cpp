/*
 * Supplies empty bodies so that callers need no platform condition.
 */
#include "host/crypto_preload.h"

namespace kolvane::host {

void PreloadCrypto() {}
void AwaitCrypto() {}
void AbandonCryptoPreload() {}

}  // namespace kolvane::host
