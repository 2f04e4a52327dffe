#include "card/winscard_binding.h"

#include "platform/last_error.h"

namespace kolvane::card {
namespace {

#if defined(_WIN32)
// The 8-bit forms of the reader-list and connect functions.
constexpr const char* kEntryNames[] = {
    "SCardEstablishContext", "SCardReleaseContext", "SCardListReadersA", "SCardConnectA",
    "SCardReconnect",        "SCardDisconnect",     "SCardTransmit",     "SCardFreeMemory",
};
#else
// pcsc-lite names the reader-list and connect functions without the "A" of their 8-bit forms.
constexpr const char* kEntryNames[] = {
    "SCardEstablishContext", "SCardReleaseContext", "SCardListReaders", "SCardConnect",
    "SCardReconnect",        "SCardDisconnect",     "SCardTransmit",    "SCardFreeMemory",
};
#endif

// A null address stays null through the cast, which is what Complete and the wrappers test for.
// The cast cannot check the signature, so the type must match the named function.
template <typename Fn>
Fn Resolve(const platform::DynamicLibrary& lib, const char* name) {
  return reinterpret_cast<Fn>(lib.Symbol(name));
}

}  // namespace

std::shared_ptr<const PcscLibrary> PcscLibrary::Open(const std::string& libraryPath) {
  auto module = platform::DynamicLibrary::Open(libraryPath);
  if (!module) return nullptr;
  // The constructor is private, so std::make_shared cannot be used here.
  std::shared_ptr<PcscLibrary> table(new PcscLibrary);
  table->m_path = libraryPath;
  // The table owns the module because the addresses found in it are valid only while it stays
  // loaded.
  table->m_module = std::move(module);
  const auto& lib = *table->m_module;
  // Every lookup is made, even after one failed, so the table holds all that was found.
  table->m_establishContext = Resolve<EstablishContextFn>(lib, kEntryNames[0]);
  // The indexes follow the order of kEntryNames; changing one without the other would call a
  // function through the wrong signature.
  table->m_releaseContext = Resolve<ReleaseContextFn>(lib, kEntryNames[1]);
  table->m_listReaders = Resolve<ListReadersFn>(lib, kEntryNames[2]);
  table->m_connect = Resolve<ConnectFn>(lib, kEntryNames[3]);
  table->m_reconnect = Resolve<ReconnectFn>(lib, kEntryNames[4]);
  table->m_disconnect = Resolve<DisconnectFn>(lib, kEntryNames[5]);
  table->m_transmit = Resolve<TransmitFn>(lib, kEntryNames[6]);
  table->m_freeMemory = Resolve<FreeMemoryFn>(lib, kEntryNames[7]);
  return table;
}

// One shared table with no module and only null pointers, created on first use. It gives callers
// an object to call instead of a null pointer to test.
const std::shared_ptr<const PcscLibrary>& PcscLibrary::None() {
  static const std::shared_ptr<const PcscLibrary> none(new PcscLibrary);
  return none;
}

PcscLibrary::~PcscLibrary() = default;

// One missing entry is enough for false, even if the caller would not use it; the empty table is
// therefore not complete either.
bool PcscLibrary::Complete() const {
  return m_establishContext && m_releaseContext && m_listReaders && m_connect && m_reconnect &&
         m_disconnect && m_transmit && m_freeMemory;
}

// When the entry is missing the output is not written, so the caller must set its handle
// beforehand and trust it only after a result of 0.
uint32_t PcscLibrary::EstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                       LPSCARDCONTEXT context) const {
  if (!m_establishContext) return kScardInternalError;
  return platform::PcscCode(m_establishContext(scope, reserved1, reserved2, context));
}

uint32_t PcscLibrary::ReleaseContext(SCARDCONTEXT context) const {
  if (!m_releaseContext) return kScardInternalError;
  return platform::PcscCode(m_releaseContext(context));
}

uint32_t PcscLibrary::ListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers,
                                  LPDWORD length) const {
  if (!m_listReaders) return kScardInternalError;
  return platform::PcscCode(m_listReaders(context, groups, readers, length));
}

uint32_t PcscLibrary::Connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                              DWORD preferredProtocols, LPSCARDHANDLE card,
                              LPDWORD activeProtocol) const {
  if (!m_connect) return kScardInternalError;
  return platform::PcscCode(
      m_connect(context, reader, shareMode, preferredProtocols, card, activeProtocol));
}

uint32_t PcscLibrary::Disconnect(SCARDHANDLE card, DWORD disposition) const {
  if (!m_disconnect) return kScardInternalError;
  return platform::PcscCode(m_disconnect(card, disposition));
}

// As the length comes back through the same variable that gave the buffer size, a refused call
// leaves the size in it; look at the result before the length.
uint32_t PcscLibrary::Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci,
                               LPCBYTE sendBuffer, DWORD sendLength, SCARD_IO_REQUEST* recvPci,
                               LPBYTE recvBuffer, LPDWORD recvLength) const {
  if (!m_transmit) return kScardInternalError;
  return platform::PcscCode(
      m_transmit(card, sendPci, sendBuffer, sendLength, recvPci, recvBuffer, recvLength));
}

// Memory that the library allocated for a reader list has to go back to that same library, so use
// the table that produced it.
uint32_t PcscLibrary::FreeMemory(SCARDCONTEXT context, LPCVOID memory) const {
  if (!m_freeMemory) return kScardInternalError;
  return platform::PcscCode(m_freeMemory(context, memory));
}

WinSCardBinding::~WinSCardBinding() = default;

// Created on the first call; it holds the empty table until Load succeeds in opening a library.
WinSCardBinding& WinSCardBinding::Process() {
  static WinSCardBinding binding;
  return binding;
}

bool WinSCardBinding::Load(const std::string& libraryPath) {
  // Paths are compared as text, so another spelling of the same file counts as a different library
  // and is loaded anew.
  if (m_library->IsLoaded() && m_library->Path() == libraryPath) {
    if (m_library->Complete()) return true;
    // No lookup is made on this path, so the error of the earlier incomplete load has to be set
    // again.
    platform::SetLastError(platform::kErrorProcNotFound);
    return false;
  }
  // Let go of the earlier library first: it unloads now unless something made from it is open.
  m_library = PcscLibrary::None();
  auto loaded = PcscLibrary::Open(libraryPath);
  // The empty table stays in place, and calls are refused with SCARD_F_INTERNAL_ERROR until a
  // later Load opens a library.
  if (!loaded) return false;
  m_library = std::move(loaded);
  return m_library->Complete();
}

uint32_t WinSCardBinding::LoadReportingError(const std::string& libraryPath) {
  if (Load(libraryPath)) return 0;
  return platform::GetLastError();
}

// This and the methods below use the library loaded at the time of the call. A handle made before
// a switch belongs to the earlier one, so an object that may outlive a switch should keep its own
// table, as PcscHandle does.
uint32_t WinSCardBinding::EstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                           LPSCARDCONTEXT context) const {
  return m_library->EstablishContext(scope, reserved1, reserved2, context);
}

uint32_t WinSCardBinding::ReleaseContext(SCARDCONTEXT context) const {
  return m_library->ReleaseContext(context);
}

uint32_t WinSCardBinding::ListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers,
                                      LPDWORD length) const {
  return m_library->ListReaders(context, groups, readers, length);
}

uint32_t WinSCardBinding::Connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                                  DWORD preferredProtocols, LPSCARDHANDLE card,
                                  LPDWORD activeProtocol) const {
  return m_library->Connect(context, reader, shareMode, preferredProtocols, card, activeProtocol);
}

uint32_t WinSCardBinding::Disconnect(SCARDHANDLE card, DWORD disposition) const {
  return m_library->Disconnect(card, disposition);
}

uint32_t WinSCardBinding::Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci,
                                   LPCBYTE sendBuffer, DWORD sendLength, SCARD_IO_REQUEST* recvPci,
                                   LPBYTE recvBuffer, LPDWORD recvLength) const {
  return m_library->Transmit(card, sendPci, sendBuffer, sendLength, recvPci, recvBuffer,
                             recvLength);
}

uint32_t WinSCardBinding::FreeMemory(SCARDCONTEXT context, LPCVOID memory) const {
  return m_library->FreeMemory(context, memory);
}

}  // namespace kolvane::card
