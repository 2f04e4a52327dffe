/*
 * Opens contexts and card connections in place of those held before. The old handle is closed
 * first and a new one is stored only on success, together with its library, so a failed call
 * leaves the object empty.
 */
#include "card/pcsc_handles.h"

namespace kolvane::card {

uint32_t PcscContext::Establish(std::shared_ptr<const PcscLibrary> library) {
  Close();
  SCARDCONTEXT handle = 0;
  const uint32_t rv = library->EstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &handle);
  if (rv == 0) *this = PcscContext(std::move(library), handle);
  return rv;
}

uint32_t CardHandle::Connect(const PcscContext& context, const std::string& reader, DWORD shareMode,
                             DWORD& activeProtocol) {
  Close();
  // Without a context the empty table refuses the call, so the pointer is not null here.
  const auto& library = context.IsOpen() ? context.Library() : PcscLibrary::None();
  SCARDHANDLE handle = 0;
  const uint32_t rv = library->Connect(context.Handle(), reader.c_str(), shareMode,
                                       kPreferredProtocols, &handle, &activeProtocol);
  if (rv == 0) *this = CardHandle(library, handle);
  return rv;
}

CardSession& CardSession::operator=(CardSession&& other) noexcept {
  if (this != &other) {
    // Moving the context in first would release the old one under its open connection.
    Close();
    context = std::move(other.context);
    card = std::move(other.card);
    protocol = std::exchange(other.protocol, 0);
  }
  return *this;
}

}  // namespace kolvane::card
