#include "card/winscard_binding.h"

#include "platform/last_error.h"

namespace kolvane::card {
namespace {

// pcsc-lite names the reader-list and connect functions without the "A" of their 8-bit forms.
constexpr const char* kEntryNames[] = {
    "SCardEstablishContext", "SCardReleaseContext", "SCardListReaders", "SCardConnect",
    "SCardReconnect",        "SCardDisconnect",     "SCardTransmit",    "SCardFreeMemory",
};

template <typename Fn>
Fn Resolve(const platform::DynamicLibrary& lib, const char* name) {
  return reinterpret_cast<Fn>(lib.Symbol(name));
}

}  // namespace

WinSCardBinding::~WinSCardBinding() { Unload(); }

WinSCardBinding& WinSCardBinding::Process() {
  static WinSCardBinding binding;
  return binding;
}

void WinSCardBinding::Unload() {
  m_establishContext = nullptr;
  m_releaseContext = nullptr;
  m_listReaders = nullptr;
  m_connect = nullptr;
  m_reconnect = nullptr;
  m_disconnect = nullptr;
  m_transmit = nullptr;
  m_freeMemory = nullptr;
  m_module.reset();
}

bool WinSCardBinding::Load(const std::string& libraryPath) {
  Unload();
  m_module = platform::DynamicLibrary::Open(libraryPath);
  if (!m_module) return false;
  const auto& lib = *m_module;
  // Every lookup is made, even after one failed, so the table holds all that was found.
  m_establishContext = Resolve<EstablishContextFn>(lib, kEntryNames[0]);
  m_releaseContext = Resolve<ReleaseContextFn>(lib, kEntryNames[1]);
  m_listReaders = Resolve<ListReadersFn>(lib, kEntryNames[2]);
  m_connect = Resolve<ConnectFn>(lib, kEntryNames[3]);
  m_reconnect = Resolve<ReconnectFn>(lib, kEntryNames[4]);
  m_disconnect = Resolve<DisconnectFn>(lib, kEntryNames[5]);
  m_transmit = Resolve<TransmitFn>(lib, kEntryNames[6]);
  m_freeMemory = Resolve<FreeMemoryFn>(lib, kEntryNames[7]);
  return m_establishContext && m_releaseContext && m_listReaders && m_connect && m_reconnect &&
         m_disconnect && m_transmit && m_freeMemory;
}

uint32_t WinSCardBinding::EstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                           LPSCARDCONTEXT context) const {
  if (!m_establishContext) return kScardInternalError;
  return platform::PcscCode(m_establishContext(scope, reserved1, reserved2, context));
}

uint32_t WinSCardBinding::ReleaseContext(SCARDCONTEXT context) const {
  if (!m_releaseContext) return kScardInternalError;
  return platform::PcscCode(m_releaseContext(context));
}

uint32_t WinSCardBinding::ListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers,
                                      LPDWORD length) const {
  if (!m_listReaders) return kScardInternalError;
  return platform::PcscCode(m_listReaders(context, groups, readers, length));
}

uint32_t WinSCardBinding::Connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                                  DWORD preferredProtocols, LPSCARDHANDLE card,
                                  LPDWORD activeProtocol) const {
  if (!m_connect) return kScardInternalError;
  return platform::PcscCode(
      m_connect(context, reader, shareMode, preferredProtocols, card, activeProtocol));
}

uint32_t WinSCardBinding::Disconnect(SCARDHANDLE card, DWORD disposition) const {
  if (!m_disconnect) return kScardInternalError;
  return platform::PcscCode(m_disconnect(card, disposition));
}

uint32_t WinSCardBinding::Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci,
                                   LPCBYTE sendBuffer, DWORD sendLength, SCARD_IO_REQUEST* recvPci,
                                   LPBYTE recvBuffer, LPDWORD recvLength) const {
  if (!m_transmit) return kScardInternalError;
  return platform::PcscCode(
      m_transmit(card, sendPci, sendBuffer, sendLength, recvPci, recvBuffer, recvLength));
}

uint32_t WinSCardBinding::FreeMemory(SCARDCONTEXT context, LPCVOID memory) const {
  if (!m_freeMemory) return kScardInternalError;
  return platform::PcscCode(m_freeMemory(context, memory));
}

}  // namespace kolvane::card
