#include "host/crypto_preload.h"

#include "platform/libcrypto.h"

namespace kolvane::host {

void PreloadCrypto() { platform::PrepareLibcrypto(); }
void AwaitCrypto() { static_cast<void>(platform::AwaitLibcrypto()); }
void AbandonCryptoPreload() { platform::AbandonLibcryptoPreparation(); }

}  // namespace kolvane::host
