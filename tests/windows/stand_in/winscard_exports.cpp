// A PC/SC library for the tests of the Windows component: the readers named in
// KOLVANE_TEST_READERS ("NAME=PORT;..."), each holding the card of the card program connected
// to its loopback port (the reader driver's side of vpcd's protocol).
// Exported by name, and nothing else is.
#define WINSCARDAPI __declspec(dllexport)
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <windows.h>
#include <winscard.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "reader_list.h"
#include "reader_set.h"

namespace {

using kolvane::stand_in::Bytes;
using kolvane::stand_in::ReaderSet;

constexpr char kReadersVariable[] = "KOLVANE_TEST_READERS";
constexpr char kPnpNotification[] = "\\\\?PnP?\\Notification";
// Status bits that describe the reader; the others are the caller's requests.
constexpr DWORD kStateMask = SCARD_STATE_UNKNOWN | SCARD_STATE_UNAVAILABLE | SCARD_STATE_EMPTY |
                             SCARD_STATE_PRESENT | SCARD_STATE_EXCLUSIVE | SCARD_STATE_INUSE;

std::string ReadersVariable() {
  char value[4096];
  DWORD n = GetEnvironmentVariableA(kReadersVariable, value, sizeof value);
  // The call returns 0 for an unset variable and the size needed for one that doesn't fit. Both
  // give an empty text, and so a library without readers.
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Keeps this library in the process once its readers listen: their thread runs its code.
void PinLibrary() {
  HMODULE self = nullptr;
  // With the address flag any address inside the library identifies it, here that of this
  // function. The pin makes later FreeLibrary calls leave it loaded.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(&PinLibrary), &self);
}

// The state shared by the exported functions: the readers, the contexts in use and the memory
// handed to callers. m_mutex guards the two sets and the context counter; the readers have locks
// of their own.
class Library {
 public:
  ReaderSet& Readers() {
    // The variable is read and the ports are opened on first use, not when the library is loaded,
    // and one time even if several threads arrive together. Later changes to the variable have no
    // effect.
    std::call_once(m_started, [this] {
      PinLibrary();
      m_readers = new ReaderSet(kolvane::stand_in::ParseReaderList(ReadersVariable()));
    });
    return *m_readers;
  }
  // Lets the calls that take just a card handle refuse it without opening ports: before the
  // readers exist, no handle can have been given out.
  bool HasReaders() {
    std::lock_guard lock(m_mutex);
    return m_readers != nullptr;
  }

  SCARDCONTEXT NewContext() {
    std::lock_guard lock(m_mutex);
    // Numbers go up and aren't handed out again after a release, so a released context stays
    // invalid.
    SCARDCONTEXT context = m_nextContext++;
    m_contexts.insert(context);
    return context;
  }
  bool ReleaseContext(SCARDCONTEXT context) {
    std::lock_guard lock(m_mutex);
    return m_contexts.erase(context) == 1;
  }
  bool ValidContext(SCARDCONTEXT context) {
    std::lock_guard lock(m_mutex);
    return m_contexts.count(context) == 1;
  }

  char* Allocate(size_t size) {
    auto block = std::make_unique<char[]>(size);
    std::lock_guard lock(m_mutex);
    return m_blocks.insert(block.release()).first.operator*();
  }
  // The address is looked up, not read, so null, a foreign pointer or a block already freed gives
  // false.
  bool Free(LPCVOID memory) {
    std::lock_guard lock(m_mutex);
    auto found = m_blocks.find(static_cast<char*>(const_cast<void*>(memory)));
    if (found == m_blocks.end()) return false;
    delete[] * found;
    m_blocks.erase(found);
    return true;
  }

 private:
  std::once_flag m_started;
  std::mutex m_mutex;
  // Never deleted: its thread serves the readers until the process ends.
  ReaderSet* m_readers = nullptr;
  std::set<SCARDCONTEXT> m_contexts;
  SCARDCONTEXT m_nextContext = 0x5C00;
  std::set<char*> m_blocks;
};

// Allocated and not destroyed, so no destructor runs at process exit while the reader thread may
// still be working.
Library& TheLibrary() {
  static Library* library = new Library;
  return *library;
}

// The reader names as a multi-string: each name, its terminator, and one more at the end.
std::string MultiString(const ReaderSet& readers) {
  // "Reader B" and "Reader A" give 8 + 1 + 8 + 1 + 1 = 19 characters. size() counts the embedded
  // terminators, where strlen would stop at the first.
  std::string list;
  for (const std::string& name : readers.Names()) {
    list += name;
    list += '\0';
  }
  list += '\0';
  return list;
}

// Fills `state`'s event state from the reader's status; true when it differs from what the
// caller knew.
bool Report(SCARD_READERSTATEA& state, ReaderSet& readers) {
  // This reserved name stands for the arrival of new readers. The reader list is fixed once it is
  // read, so the caller's state is handed back as unchanged.
  if (state.szReader && std::strcmp(state.szReader, kPnpNotification) == 0) {
    state.dwEventState = state.dwCurrentState & ~SCARD_STATE_CHANGED;
    return false;
  }
  if (state.dwCurrentState & SCARD_STATE_IGNORE) {
    state.dwEventState = SCARD_STATE_IGNORE;
    return false;
  }
  ReaderSet::Status status =
      state.szReader ? readers.StatusOf(state.szReader) : ReaderSet::Status{};
  if (!status.known) {
    // A caller that already had the unknown bit gets no change. The ignore bit matters when this
    // state is passed back: the branch above then skips the entry.
    state.dwEventState = SCARD_STATE_UNKNOWN | SCARD_STATE_IGNORE | SCARD_STATE_CHANGED;
    return (state.dwCurrentState & SCARD_STATE_UNKNOWN) == 0;
  }
  const DWORD known = state.dwCurrentState;
  const DWORD knownEvents = known >> 16;
  // The event count catches a card that came and went between two calls: empty with count 2
  // against empty with count 4 is a change. A count of 0 means the caller doesn't track it, so the
  // bits alone decide.
  bool changed =
      (known & kStateMask) != status.state || (knownEvents != 0 && knownEvents != status.events);
  // A present card after three events gives 0x00030020, or 0x00030022 with the changed bit.
  state.dwEventState = status.state | (static_cast<DWORD>(status.events) << 16) |
                       (changed ? SCARD_STATE_CHANGED : 0);
  state.cbAtr = static_cast<DWORD>(std::min(status.atr.size(), sizeof state.rgbAtr));
  std::memcpy(state.rgbAtr, status.atr.data(), state.cbAtr);
  return changed;
}

}  // namespace

extern "C" {

LONG WINAPI SCardEstablishContext(DWORD dwScope, LPCVOID, LPCVOID, LPSCARDCONTEXT phContext) {
  if (!phContext) return SCARD_E_INVALID_PARAMETER;
  if (dwScope != SCARD_SCOPE_USER && dwScope != SCARD_SCOPE_TERMINAL &&
      dwScope != SCARD_SCOPE_SYSTEM) {
    return SCARD_E_INVALID_VALUE;
  }
  // Opens the ports before the caller has its context, so card programs can connect from then on.
  TheLibrary().Readers();
  *phContext = TheLibrary().NewContext();
  return SCARD_S_SUCCESS;
}

LONG WINAPI SCardReleaseContext(SCARDCONTEXT hContext) {
  return TheLibrary().ReleaseContext(hContext) ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

LONG WINAPI SCardListReadersA(SCARDCONTEXT hContext, LPCSTR, LPSTR mszReaders,
                              LPDWORD pcchReaders) {
  if (!TheLibrary().ValidContext(hContext)) return SCARD_E_INVALID_HANDLE;
  if (!pcchReaders) return SCARD_E_INVALID_PARAMETER;
  ReaderSet& readers = TheLibrary().Readers();
  if (readers.Names().empty()) return SCARD_E_NO_READERS_AVAILABLE;
  const std::string list = MultiString(readers);
  const auto length = static_cast<DWORD>(list.size());
  // Checked before the plain buffer cases, because here mszReaders is really the address of a
  // pointer. The block belongs to the library until SCardFreeMemory gets it back.
  if (*pcchReaders == SCARD_AUTOALLOCATE) {
    if (!mszReaders) return SCARD_E_INVALID_PARAMETER;
    char* block = TheLibrary().Allocate(list.size());
    std::memcpy(block, list.data(), list.size());
    *reinterpret_cast<LPSTR*>(mszReaders) = block;
    *pcchReaders = length;
    return SCARD_S_SUCCESS;
  }
  if (!mszReaders) {
    *pcchReaders = length;
    return SCARD_S_SUCCESS;
  }
  if (*pcchReaders < length) {
    *pcchReaders = length;
    return SCARD_E_INSUFFICIENT_BUFFER;
  }
  std::memcpy(mszReaders, list.data(), list.size());
  *pcchReaders = length;
  return SCARD_S_SUCCESS;
}

LONG WINAPI SCardConnectA(SCARDCONTEXT hContext, LPCSTR szReader, DWORD dwShareMode,
                          DWORD dwPreferredProtocols, LPSCARDHANDLE phCard,
                          LPDWORD pdwActiveProtocol) {
  if (!TheLibrary().ValidContext(hContext)) return SCARD_E_INVALID_HANDLE;
  if (!szReader || !phCard || !pdwActiveProtocol) return SCARD_E_INVALID_PARAMETER;
  return TheLibrary().Readers().Connect(szReader, dwShareMode, dwPreferredProtocols, *phCard,
                                        *pdwActiveProtocol);
}

LONG WINAPI SCardReconnect(SCARDHANDLE hCard, DWORD dwShareMode, DWORD dwPreferredProtocols,
                           DWORD dwInitialization, LPDWORD pdwActiveProtocol) {
  if (!pdwActiveProtocol) return SCARD_E_INVALID_PARAMETER;
  if (!TheLibrary().HasReaders()) return SCARD_E_INVALID_HANDLE;
  return TheLibrary().Readers().Reconnect(hCard, dwShareMode, dwPreferredProtocols,
                                          dwInitialization, *pdwActiveProtocol);
}

LONG WINAPI SCardDisconnect(SCARDHANDLE hCard, DWORD dwDisposition) {
  if (!TheLibrary().HasReaders()) return SCARD_E_INVALID_HANDLE;
  return TheLibrary().Readers().Disconnect(hCard, dwDisposition);
}

LONG WINAPI SCardTransmit(SCARDHANDLE hCard, LPCSCARD_IO_REQUEST pioSendPci, LPCBYTE pbSendBuffer,
                          DWORD cbSendLength, LPSCARD_IO_REQUEST, LPBYTE pbRecvBuffer,
                          LPDWORD pcbRecvLength) {
  if (!pioSendPci || !pbSendBuffer || !pbRecvBuffer || !pcbRecvLength) {
    return SCARD_E_INVALID_PARAMETER;
  }
  if (!TheLibrary().HasReaders()) return SCARD_E_INVALID_HANDLE;
  Bytes command(pbSendBuffer, pbSendBuffer + cbSendLength);
  Bytes response;
  LONG rv = TheLibrary().Readers().Transmit(hCard, command, response);
  if (rv != SCARD_S_SUCCESS) return rv;
  // The card has already carried out the command at this point, so a retry with the reported
  // length sends it a second time.
  if (response.size() > *pcbRecvLength) {
    *pcbRecvLength = static_cast<DWORD>(response.size());
    return SCARD_E_INSUFFICIENT_BUFFER;
  }
  std::memcpy(pbRecvBuffer, response.data(), response.size());
  *pcbRecvLength = static_cast<DWORD>(response.size());
  return SCARD_S_SUCCESS;
}

LONG WINAPI SCardFreeMemory(SCARDCONTEXT hContext, LPCVOID pvMem) {
  if (!TheLibrary().ValidContext(hContext)) return SCARD_E_INVALID_HANDLE;
  return TheLibrary().Free(pvMem) ? SCARD_S_SUCCESS : SCARD_E_INVALID_PARAMETER;
}

LONG WINAPI SCardGetStatusChangeA(SCARDCONTEXT hContext, DWORD dwTimeout,
                                  LPSCARD_READERSTATEA rgReaderStates, DWORD cReaders) {
  if (!TheLibrary().ValidContext(hContext)) return SCARD_E_INVALID_HANDLE;
  if (cReaders > 0 && !rgReaderStates) return SCARD_E_INVALID_PARAMETER;
  ReaderSet& readers = TheLibrary().Readers();
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // Read before the readers are looked at. A change that comes during the loop below then makes
    // WaitForChange return at once instead of being slept through.
    const uint64_t seen = readers.Changes();
    bool changed = false;
    // Report stands on the left of || so that it runs for each entry; the other way round, entries
    // after the first change would stay unfilled.
    for (DWORD i = 0; i < cReaders; ++i) changed = Report(rgReaderStates[i], readers) || changed;
    if (changed) return SCARD_S_SUCCESS;
    DWORD left = INFINITE;
    // The time left is worked out from the start on each round, as a wake-up may concern a reader
    // the caller didn't ask about: with a timeout of 50 and 30 ms gone, 20 remain. A timeout of 0
    // gives one look and then SCARD_E_TIMEOUT.
    if (dwTimeout != INFINITE) {
      ULONGLONG passed = GetTickCount64() - start;
      if (passed >= dwTimeout) return SCARD_E_TIMEOUT;
      left = static_cast<DWORD>(dwTimeout - passed);
    }
    if (!readers.WaitForChange(seen, left)) return SCARD_E_TIMEOUT;
  }
}

}  // extern "C"
