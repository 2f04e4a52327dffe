#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/pcsc.h"

namespace kolvane::card {

// The run-time binding to the PC/SC library: one per process, every PC/SC call of the
// component goes through it. A wrapper whose entry point is missing returns
// SCARD_F_INTERNAL_ERROR instead of crashing.
class WinSCardBinding {
 public:
  WinSCardBinding() = default;
  virtual ~WinSCardBinding();
  WinSCardBinding(const WinSCardBinding&) = delete;
  WinSCardBinding& operator=(const WinSCardBinding&) = delete;

  // The process-wide binding.
  static WinSCardBinding& Process();

  // Releases any loaded library, then loads `libraryPath` (absolute) and resolves the eight
  // entry points. False leaves the Win32 code in the last error: 126 when the library cannot
  // be loaded, 127 when an entry point is missing; the library then stays loaded with the
  // entry points that were found.
  bool Load(const std::string& libraryPath);

  uint32_t EstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                            LPSCARDCONTEXT context) const;
  uint32_t ReleaseContext(SCARDCONTEXT context) const;
  uint32_t ListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers, LPDWORD length) const;
  uint32_t Connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode, DWORD preferredProtocols,
                   LPSCARDHANDLE card, LPDWORD activeProtocol) const;
  uint32_t Disconnect(SCARDHANDLE card, DWORD disposition) const;
  uint32_t Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, LPCBYTE sendBuffer,
                    DWORD sendLength, SCARD_IO_REQUEST* recvPci, LPBYTE recvBuffer,
                    LPDWORD recvLength) const;
  uint32_t FreeMemory(SCARDCONTEXT context, LPCVOID memory) const;

  bool IsLoaded() const { return m_module != nullptr; }

 private:
  using EstablishContextFn = LONG (*)(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT);
  using ReleaseContextFn = LONG (*)(SCARDCONTEXT);
  using ListReadersFn = LONG (*)(SCARDCONTEXT, LPCSTR, LPSTR, LPDWORD);
  using ConnectFn = LONG (*)(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE, LPDWORD);
  using ReconnectFn = LONG (*)(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD);
  using DisconnectFn = LONG (*)(SCARDHANDLE, DWORD);
  using TransmitFn = LONG (*)(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD,
                              SCARD_IO_REQUEST*, LPBYTE, LPDWORD);
  using FreeMemoryFn = LONG (*)(SCARDCONTEXT, LPCVOID);

  void Unload();

  std::unique_ptr<platform::DynamicLibrary> m_module;
  EstablishContextFn m_establishContext = nullptr;
  ReleaseContextFn m_releaseContext = nullptr;
  ListReadersFn m_listReaders = nullptr;
  ConnectFn m_connect = nullptr;
  ReconnectFn m_reconnect = nullptr;
  DisconnectFn m_disconnect = nullptr;
  TransmitFn m_transmit = nullptr;
  FreeMemoryFn m_freeMemory = nullptr;
};

// The values the component passes, fixed across the system.
inline constexpr DWORD kPreferredProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
inline constexpr uint32_t kScardInternalError = 0x80100001;

}  // namespace kolvane::card
