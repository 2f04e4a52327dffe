#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/pcsc.h"

namespace kolvane::card {

// One loaded PC/SC library and its entry table. Contexts, connections and card watchers made
// from it hold it, so that the library stays loaded while any of them is open. A wrapper whose
// entry point is missing returns SCARD_F_INTERNAL_ERROR instead of crashing.
class PcscLibrary {
 public:
  // Loads `libraryPath` (absolute) and resolves the eight entry points, each lookup made even
  // after one failed. Null when the library cannot be loaded (last error 126); a table that
  // lacks an entry point is not Complete() and leaves 127 in the last error.
  [[nodiscard]] static std::shared_ptr<const PcscLibrary> Open(const std::string& libraryPath);
  // The table of no library: every wrapper refuses.
  static const std::shared_ptr<const PcscLibrary>& None();

  ~PcscLibrary();
  PcscLibrary(const PcscLibrary&) = delete;
  PcscLibrary& operator=(const PcscLibrary&) = delete;

  bool IsLoaded() const { return m_module != nullptr; }
  bool Complete() const;
  const std::string& Path() const { return m_path; }

  [[nodiscard]] uint32_t EstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                          LPSCARDCONTEXT context) const;
  // ReleaseContext, Disconnect and FreeMemory let something go and may be called for that
  // alone: nothing is left to do when one fails. Every other result must be looked at.
  uint32_t ReleaseContext(SCARDCONTEXT context) const;
  [[nodiscard]] uint32_t ListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers,
                                     LPDWORD length) const;
  [[nodiscard]] uint32_t Connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                                 DWORD preferredProtocols, LPSCARDHANDLE card,
                                 LPDWORD activeProtocol) const;
  uint32_t Disconnect(SCARDHANDLE card, DWORD disposition) const;
  [[nodiscard]] uint32_t Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci,
                                  LPCBYTE sendBuffer, DWORD sendLength, SCARD_IO_REQUEST* recvPci,
                                  LPBYTE recvBuffer, LPDWORD recvLength) const;
  uint32_t FreeMemory(SCARDCONTEXT context, LPCVOID memory) const;

 private:
  PcscLibrary() = default;

  using EstablishContextFn = LONG(KOLVANE_PCSC_API*)(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT);
  using ReleaseContextFn = LONG(KOLVANE_PCSC_API*)(SCARDCONTEXT);
  using ListReadersFn = LONG(KOLVANE_PCSC_API*)(SCARDCONTEXT, LPCSTR, LPSTR, LPDWORD);
  using ConnectFn = LONG(KOLVANE_PCSC_API*)(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE,
                                            LPDWORD);
  using ReconnectFn = LONG(KOLVANE_PCSC_API*)(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD);
  using DisconnectFn = LONG(KOLVANE_PCSC_API*)(SCARDHANDLE, DWORD);
  using TransmitFn = LONG(KOLVANE_PCSC_API*)(SCARDHANDLE, const SCARD_IO_REQUEST*, LPCBYTE, DWORD,
                                             SCARD_IO_REQUEST*, LPBYTE, LPDWORD);
  using FreeMemoryFn = LONG(KOLVANE_PCSC_API*)(SCARDCONTEXT, LPCVOID);

  std::string m_path;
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

// The run-time binding to the PC/SC library: one per process, every PC/SC call of the
// component goes through it or through the library table it handed out.
class WinSCardBinding {
 public:
  WinSCardBinding() = default;
  virtual ~WinSCardBinding();
  WinSCardBinding(const WinSCardBinding&) = delete;
  WinSCardBinding& operator=(const WinSCardBinding&) = delete;

  // The process-wide binding.
  static WinSCardBinding& Process();

  // Makes `libraryPath` (absolute) the loaded library and true when all eight entry points
  // were resolved. The library already loaded from that path is kept, so that what was made
  // from it stays valid; another one is let go (it unloads once nothing made from it is open).
  // False leaves the Win32 code in the last error: 126 when the library cannot be loaded, 127
  // when an entry point is missing; the library then stays loaded with the entries found.
  [[nodiscard]] bool Load(const std::string& libraryPath);
  // Load, returning 0 or the Win32 code it failed with (the one it leaves in the last error).
  [[nodiscard]] uint32_t LoadReportingError(const std::string& libraryPath);

  // The loaded table, shared with what is made from it; the empty table before any Load.
  const std::shared_ptr<const PcscLibrary>& Library() const { return m_library; }

  [[nodiscard]] uint32_t EstablishContext(DWORD scope, LPCVOID reserved1, LPCVOID reserved2,
                                          LPSCARDCONTEXT context) const;
  uint32_t ReleaseContext(SCARDCONTEXT context) const;
  [[nodiscard]] uint32_t ListReaders(SCARDCONTEXT context, LPCSTR groups, LPSTR readers,
                                     LPDWORD length) const;
  [[nodiscard]] uint32_t Connect(SCARDCONTEXT context, LPCSTR reader, DWORD shareMode,
                                 DWORD preferredProtocols, LPSCARDHANDLE card,
                                 LPDWORD activeProtocol) const;
  uint32_t Disconnect(SCARDHANDLE card, DWORD disposition) const;
  [[nodiscard]] uint32_t Transmit(SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci,
                                  LPCBYTE sendBuffer, DWORD sendLength, SCARD_IO_REQUEST* recvPci,
                                  LPBYTE recvBuffer, LPDWORD recvLength) const;
  uint32_t FreeMemory(SCARDCONTEXT context, LPCVOID memory) const;

  bool IsLoaded() const { return m_library->IsLoaded(); }

 private:
  std::shared_ptr<const PcscLibrary> m_library = PcscLibrary::None();
};

// The values the component passes, fixed across the system.
inline constexpr DWORD kPreferredProtocols = SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
inline constexpr uint32_t kScardInternalError = 0x80100001;

}  // namespace kolvane::card
