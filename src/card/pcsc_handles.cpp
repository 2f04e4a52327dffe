#include "card/pcsc_handles.h"

#include "card/bounded_call.h"

namespace kolvane::card {
namespace {

// Runs a close within kCloseBound; one that cannot even be handed to a thread runs here.
template <typename Close>
void CloseBounded(Close close) noexcept {
  try {
    RunBounded(close, kCloseBound);
  } catch (...) {
    close();
  }
}

}  // namespace

uint32_t PcscContext::Establish(std::shared_ptr<const PcscLibrary> library) {
  Close();
  SCARDCONTEXT handle = 0;
  const uint32_t rv = library->EstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &handle);
  if (rv != 0) return rv;
  m_library = std::move(library);
  m_handle = handle;
  return rv;
}

void PcscContext::Close() {
  if (!m_library) return;
  CloseBounded(
      [library = std::move(m_library), handle = m_handle] { library->ReleaseContext(handle); });
  m_library = nullptr;
  m_handle = 0;
}

CardHandle::CardHandle(CardHandle&& other) noexcept
    : m_library(std::move(other.m_library)), m_handle(other.m_handle) {
  other.m_library = nullptr;
  other.m_handle = 0;
}

CardHandle& CardHandle::operator=(CardHandle&& other) noexcept {
  if (this != &other) {
    Close();
    m_library = std::move(other.m_library);
    m_handle = other.m_handle;
    other.m_library = nullptr;
    other.m_handle = 0;
  }
  return *this;
}

uint32_t CardHandle::Connect(const PcscContext& context, const std::string& reader, DWORD shareMode,
                             DWORD& activeProtocol) {
  Close();
  const auto& library = context.IsOpen() ? context.Library() : PcscLibrary::None();
  SCARDHANDLE handle = 0;
  const uint32_t rv = library->Connect(context.Handle(), reader.c_str(), shareMode,
                                       kPreferredProtocols, &handle, &activeProtocol);
  if (rv != 0) return rv;
  m_library = library;
  m_handle = handle;
  return rv;
}

void CardHandle::Close() {
  if (!m_library) return;
  CloseBounded([library = std::move(m_library), handle = m_handle] {
    library->Disconnect(handle, SCARD_LEAVE_CARD);
  });
  m_library = nullptr;
  m_handle = 0;
}

}  // namespace kolvane::card
