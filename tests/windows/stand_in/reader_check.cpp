// Drives the PC/SC library of the system directory as the component binds it, through one
// scenario: reader_check SCENARIO. Lines "@card N COMMAND" ask the test's driver to give
// COMMAND to the program of card N; this program then waits for the status the command leads
// to.
#include <windows.h>
#include <winscard.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check_report.h"

namespace {

using Bytes = std::vector<BYTE>;

// Long enough for a card program to start; a bound, so a lost card fails instead of hanging.
constexpr DWORD kCardWaitMs = 20000;
// Sent unchanged by each exchange in these scenarios. The end of Card relies on it being the
// command that `pull-on select-app` reacts to.
const Bytes kSelectApplication = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00,
                                  0x00, 0x01, 0x72, 0x95, 0x00, 0x01};
const Bytes kCardAtr = {0x3B, 0x80, 0x80, 0x01, 0x01};
// The library's own request structures are data exports; a caller may pass its own.
const SCARD_IO_REQUEST kT0Request = {SCARD_PROTOCOL_T0, sizeof(SCARD_IO_REQUEST)};
const SCARD_IO_REQUEST kT1Request = {SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};

using kolvane::wine_check::Expect;
using kolvane::wine_check::Say;

// Adds both codes to the description in hex, because PC/SC errors have the top bit set and would
// print as negative numbers in decimal. A timeout reads 0x8010000A.
void ExpectCode(LONG got, LONG want, const std::string& what) {
  char text[64];
  std::snprintf(text, sizeof text, " (0x%08lX, want 0x%08lX)", static_cast<unsigned long>(got),
                static_cast<unsigned long>(want));
  Expect(got == want, what + text);
}

// Gives pairs of digits with a space between them, so 0x90, 0x00 becomes "90 00". Four characters
// in `byte` hold a space, two digits and the terminator.
std::string Hex(const BYTE* p, DWORD n) {
  std::string text;
  char byte[4];
  for (DWORD i = 0; i < n; ++i) {
    std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", p[i]);
    text += byte;
  }
  return text;
}

// The library's entry points, found as the component finds them.
struct Pcsc {
  // decltype takes just the type of each function, so naming them here doesn't tie the program to
  // an import library. Calls go through the addresses that LoadPcsc fills in.
  decltype(&SCardEstablishContext) establish;
  decltype(&SCardReleaseContext) release;
  decltype(&SCardListReadersA) list;
  decltype(&SCardConnectA) connect;
  decltype(&SCardReconnect) reconnect;
  decltype(&SCardDisconnect) disconnect;
  decltype(&SCardTransmit) transmit;
  decltype(&SCardFreeMemory) freeMemory;
  decltype(&SCardGetStatusChangeA) statusChange;
};

template <class F>
void Resolve(HMODULE module, const char* name, F& entry) {
  // The address goes through void* because some compilers warn about a direct cast between
  // unrelated function types. A name that isn't exported gives null, which the next line reports.
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  Expect(entry != nullptr, std::string("the library exports ") + name);
}

Pcsc LoadPcsc() {
  char directory[MAX_PATH];
  UINT n = GetSystemDirectoryA(directory, sizeof directory);
  // On success the count leaves out the terminator. When the buffer is too small it is the size
  // needed, so a value of MAX_PATH or more means that no path was written.
  Expect(n > 0 && n < sizeof directory, "the system directory is known");
  // A full path keeps the loader from searching for a winscard.dll elsewhere, such as in the
  // program's own directory.
  std::string path = std::string(directory) + "\\winscard.dll";
  HMODULE module = LoadLibraryA(path.c_str());
  Expect(module != nullptr, "loaded " + path);
  Pcsc p{};
  Resolve(module, "SCardEstablishContext", p.establish);
  Resolve(module, "SCardReleaseContext", p.release);
  Resolve(module, "SCardListReadersA", p.list);
  Resolve(module, "SCardConnectA", p.connect);
  Resolve(module, "SCardReconnect", p.reconnect);
  Resolve(module, "SCardDisconnect", p.disconnect);
  Resolve(module, "SCardTransmit", p.transmit);
  Resolve(module, "SCardFreeMemory", p.freeMemory);
  Resolve(module, "SCardGetStatusChangeA", p.statusChange);
  return p;
}

std::string SplitMultiString(const char* list, DWORD length) {
  std::string shown;
  // Stops two characters early to leave out the last name's terminator and the one that closes the
  // list. "Reader B" and "Reader A" make a list of 19, of which 17 are shown. Adding to i, not
  // subtracting from the unsigned length, keeps lengths 0 and 1 from wrapping around.
  for (DWORD i = 0; i + 2 < length; ++i) shown += list[i] ? list[i] : '|';
  return shown;
}

SCARDCONTEXT Establish(const Pcsc& p) {
  SCARDCONTEXT context = 0;
  ExpectCode(p.establish(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context), SCARD_S_SUCCESS,
             "a context is established");
  return context;
}

// `state` keeps the whole event word, with the event count in its upper half, so it can be handed
// back as `known` in a later wait. `events` is that count by itself.
struct Status {
  DWORD state;
  DWORD events;
  Bytes atr;
};

// Waits until `reader` differs from `known` (0: reports at once).
Status WaitStatus(const Pcsc& p, SCARDCONTEXT context, const char* reader, DWORD known,
                  DWORD timeoutMs) {
  SCARD_READERSTATEA state{};
  state.szReader = reader;
  state.dwCurrentState = known;
  LONG rv = p.statusChange(context, timeoutMs, &state, 1);
  ExpectCode(rv, SCARD_S_SUCCESS, std::string("the status of ") + reader + " is reported");
  return {state.dwEventState, state.dwEventState >> 16,
          Bytes(state.rgbAtr, state.rgbAtr + state.cbAtr)};
}

// Drops the event count in the upper 16 bits and the changed mark, which leaves the bits that
// describe the reader: 0x00010022 becomes 0x0020, SCARD_STATE_PRESENT.
DWORD Flags(const Status& s) { return s.state & 0xFFFF & ~SCARD_STATE_CHANGED; }

SCARDHANDLE Connect(const Pcsc& p, SCARDCONTEXT context, const char* reader, DWORD share) {
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  ExpectCode(
      p.connect(context, reader, share, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol),
      SCARD_S_SUCCESS, std::string("connected to the card in ") + reader);
  Expect(protocol == SCARD_PROTOCOL_T0 || protocol == SCARD_PROTOCOL_T1,
         "the reader settled on T=0 or T=1");
  return card;
}

LONG Transmit(const Pcsc& p, SCARDHANDLE card, const Bytes& command, Bytes& response) {
  // Room for the longest short-form response, 256 data bytes and the two status bytes.
  BYTE buffer[258];
  DWORD length = sizeof buffer;
  LONG rv = p.transmit(card, &kT1Request, command.data(), static_cast<DWORD>(command.size()),
                       nullptr, buffer, &length);
  // Leaves the response empty after a failure, when `length` can't be taken as a count of bytes
  // received.
  response.assign(buffer, buffer + (rv == SCARD_S_SUCCESS ? length : 0));
  return rv;
}

void ExpectSelected(const Pcsc& p, SCARDHANDLE card) {
  Bytes response;
  ExpectCode(Transmit(p, card, kSelectApplication, response), SCARD_S_SUCCESS,
             "SELECT of the application is transmitted");
  Say("SELECT -> %s", Hex(response.data(), static_cast<DWORD>(response.size())).c_str());
  // The size is checked first, because size() - 2 would wrap around on a shorter response. Data
  // before the two status bytes is accepted.
  Expect(response.size() >= 2 && response[response.size() - 2] == 0x90 && response.back() == 0x00,
         "the card answers SELECT with 90 00");
}

// Reader names, contexts, memory and the refusals, with no card anywhere.
int Readers(const Pcsc& p) {
  SCARDCONTEXT context = 0;
  // Passes a valid place for the context, so that the scope is the only thing to refuse. The next
  // call does the reverse.
  ExpectCode(p.establish(7, nullptr, nullptr, &context), SCARD_E_INVALID_VALUE,
             "an unknown scope is refused");
  ExpectCode(p.establish(SCARD_SCOPE_SYSTEM, nullptr, nullptr, nullptr), SCARD_E_INVALID_PARAMETER,
             "a context needs somewhere to go");
  context = Establish(p);
  SCARDCONTEXT second = Establish(p);
  Expect(second != context, "each context is its own");

  const std::string want = "Reader B|Reader A";
  LPSTR allocated = nullptr;
  // With SCARD_AUTOALLOCATE the library writes a pointer through the name argument, so that
  // argument is the address of `allocated` cast to LPSTR. The length is replaced by the size of
  // the list.
  DWORD length = SCARD_AUTOALLOCATE;
  ExpectCode(p.list(context, nullptr, reinterpret_cast<LPSTR>(&allocated), &length),
             SCARD_S_SUCCESS, "the readers are listed into memory of the library's");
  Expect(SplitMultiString(allocated, length) == want && allocated[length - 1] == '\0',
         "the well-formed pairs are the readers, in their order: " +
             SplitMultiString(allocated, length));
  ExpectCode(p.freeMemory(context, allocated), SCARD_S_SUCCESS, "the list is given back");
  // The library looks the pointer up among the blocks it has handed out, so this second call
  // compares an address and doesn't read freed memory.
  Expect(p.freeMemory(context, allocated) != SCARD_S_SUCCESS, "it cannot be given back twice");

  length = 0;
  ExpectCode(p.list(context, nullptr, nullptr, &length), SCARD_S_SUCCESS, "the length is asked");
  // `want` has a bar where the list has its first terminator, so its 17 characters lack just the
  // last two: 17 + 2 = 19.
  Expect(length == want.size() + 2, "the length counts both terminators");
  std::vector<char> buffer(length);
  DWORD shorter = length - 1;
  ExpectCode(p.list(context, nullptr, buffer.data(), &shorter), SCARD_E_INSUFFICIENT_BUFFER,
             "a buffer one byte short is refused");
  ExpectCode(p.list(context, nullptr, buffer.data(), &length), SCARD_S_SUCCESS,
             "the list fills a buffer of its length");
  Expect(SplitMultiString(buffer.data(), length) == want, "both forms give the same list");

  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  // The 3 allows both T=0 and T=1. Share mode and protocols are checked before the card, so they
  // must be acceptable for the empty reader to be what refuses the call.
  ExpectCode(p.connect(context, "Reader A", SCARD_SHARE_EXCLUSIVE, 3, &card, &protocol),
             SCARD_E_NO_SMARTCARD, "no card is in a reader without a card program");
  ExpectCode(p.connect(context, "Reader C", SCARD_SHARE_SHARED, 3, &card, &protocol),
             SCARD_E_UNKNOWN_READER, "a reader not listed is unknown");
  // Contexts are numbered one after another and two have been made, so the number 99 further on
  // belongs to none.
  ExpectCode(p.connect(context + 99, "Reader A", SCARD_SHARE_SHARED, 3, &card, &protocol),
             SCARD_E_INVALID_HANDLE, "a context never made is refused");

  // A timeout of 0 is enough: SCARD_STATE_UNAWARE is 0, which differs from the empty state, so the
  // first look already counts as a change.
  Status a = WaitStatus(p, context, "Reader A", SCARD_STATE_UNAWARE, 0);
  Expect(Flags(a) == SCARD_STATE_EMPTY && (a.state & SCARD_STATE_CHANGED) && a.events == 0,
         "an unaware caller learns that Reader A is empty");
  SCARD_READERSTATEA states[2] = {};
  states[0].szReader = "Reader B";
  // Both states match what the readers are and carry no event count, so the call has to run
  // through its whole 50 ms.
  states[0].dwCurrentState = SCARD_STATE_EMPTY;
  states[1].szReader = "Reader A";
  states[1].dwCurrentState = SCARD_STATE_EMPTY;
  ExpectCode(p.statusChange(context, 50, states, 2), SCARD_E_TIMEOUT,
             "nothing changes while no card program connects");
  SCARD_READERSTATEA unknown{};
  unknown.szReader = "Reader C";
  ExpectCode(p.statusChange(context, 0, &unknown, 1), SCARD_S_SUCCESS,
             "an unknown reader is reported");
  Expect((unknown.dwEventState & SCARD_STATE_UNKNOWN) != 0, "as unknown");

  BYTE response[16];
  DWORD responseLength = sizeof response;
  // This scenario has made no connection, so no handle is valid. The other arguments are good
  // ones, since SCardTransmit checks its pointers before the handle.
  ExpectCode(
      p.transmit(0x1234, &kT0Request, kSelectApplication.data(),
                 static_cast<DWORD>(kSelectApplication.size()), nullptr, response, &responseLength),
      SCARD_E_INVALID_HANDLE, "a card handle never made is refused by SCardTransmit");
  ExpectCode(p.disconnect(0x1234, SCARD_LEAVE_CARD), SCARD_E_INVALID_HANDLE,
             "and by SCardDisconnect");
  ExpectCode(p.reconnect(0x1234, SCARD_SHARE_SHARED, 3, SCARD_LEAVE_CARD, &protocol),
             SCARD_E_INVALID_HANDLE, "and by SCardReconnect");

  ExpectCode(p.release(second), SCARD_S_SUCCESS, "a context is released");
  ExpectCode(p.release(second), SCARD_E_INVALID_HANDLE, "only once");
  length = SCARD_AUTOALLOCATE;
  ExpectCode(p.list(second, nullptr, reinterpret_cast<LPSTR>(&allocated), &length),
             SCARD_E_INVALID_HANDLE, "a released context lists nothing");
  ExpectCode(p.release(context), SCARD_S_SUCCESS, "the other one too");
  return 0;
}

int NoReaders(const Pcsc& p) {
  SCARDCONTEXT context = Establish(p);
  LPSTR allocated = nullptr;
  DWORD length = SCARD_AUTOALLOCATE;
  ExpectCode(p.list(context, nullptr, reinterpret_cast<LPSTR>(&allocated), &length),
             SCARD_E_NO_READERS_AVAILABLE, "without KOLVANE_TEST_READERS there is no reader");
  ExpectCode(p.release(context), SCARD_S_SUCCESS, "the context is released");
  return 0;
}

// A card comes, is used, goes, comes back, and is pulled during a command.
int Card(const Pcsc& p) {
  const char* first = "Virtual PCD 00 00";
  const char* second = "Virtual PCD 00 01";
  SCARDCONTEXT context = Establish(p);
  Status s = WaitStatus(p, context, first, SCARD_STATE_UNAWARE, 0);
  Expect(Flags(s) == SCARD_STATE_EMPTY, "the reader starts empty");

  Say("@card 0 insert");
  // The state passed is the empty one seen before the command, so the call returns even if the
  // card arrived before the wait began.
  s = WaitStatus(p, context, first, s.state, kCardWaitMs);
  Expect(Flags(s) == SCARD_STATE_PRESENT && s.events == 1,
         "the card is present once its program connects");
  Expect(s.atr == kCardAtr,
         "its ATR is reported: " + Hex(s.atr.data(), static_cast<DWORD>(s.atr.size())));
  Status other = WaitStatus(p, context, second, SCARD_STATE_UNAWARE, 0);
  Expect(Flags(other) == SCARD_STATE_EMPTY, "the other reader stays empty");

  SCARDHANDLE card = Connect(p, context, first, SCARD_SHARE_EXCLUSIVE);
  // Asks from scratch, so that the state with the exclusive bit and the event count of 1 becomes
  // the starting point of the wait for the removal.
  s = WaitStatus(p, context, first, SCARD_STATE_UNAWARE, 0);
  Expect(Flags(s) == (SCARD_STATE_PRESENT | SCARD_STATE_EXCLUSIVE), "the card is held exclusively");
  SCARDHANDLE refused = 0;
  DWORD protocol = 0;
  // The request comes from the same context as the open connection. The library counts
  // connections, not contexts, so even this caller is refused.
  ExpectCode(p.connect(context, first, SCARD_SHARE_SHARED, 3, &refused, &protocol),
             SCARD_E_SHARING_VIOLATION, "nobody else connects meanwhile");
  ExpectSelected(p, card);

  Say("@card 0 remove");
  s = WaitStatus(p, context, first, s.state, kCardWaitMs);
  // Two events by now, one arrival and one departure. The exclusive bit is gone although `card` is
  // still open, since an empty reader shows no connections.
  Expect(Flags(s) == SCARD_STATE_EMPTY && s.events == 2,
         "the card is absent once its program disconnects");
  Bytes response;
  ExpectCode(Transmit(p, card, kSelectApplication, response), SCARD_W_REMOVED_CARD,
             "the old connection has lost its card");
  ExpectCode(p.connect(context, first, SCARD_SHARE_SHARED, 3, &refused, &protocol),
             SCARD_E_NO_SMARTCARD, "no connection is made to an empty reader");
  ExpectCode(p.disconnect(card, SCARD_LEAVE_CARD), SCARD_S_SUCCESS, "the old connection is closed");

  Say("@card 1 insert");
  other = WaitStatus(p, context, second, other.state, kCardWaitMs);
  Expect(Flags(other) == SCARD_STATE_PRESENT, "a card comes into the other reader");
  s = WaitStatus(p, context, first, SCARD_STATE_UNAWARE, 0);
  Expect(Flags(s) == SCARD_STATE_EMPTY, "while the first one stays empty");

  Say("@card 0 insert");
  s = WaitStatus(p, context, first, s.state, kCardWaitMs);
  // The third event: in, out and in again.
  Expect(Flags(s) == SCARD_STATE_PRESENT && s.events == 3, "the card is back");
  SCARDHANDLE one = Connect(p, context, first, SCARD_SHARE_SHARED);
  SCARDHANDLE two = Connect(p, context, first, SCARD_SHARE_SHARED);
  s = WaitStatus(p, context, first, SCARD_STATE_UNAWARE, 0);
  Expect(Flags(s) == (SCARD_STATE_PRESENT | SCARD_STATE_INUSE), "shared connections share it");
  ExpectCode(p.connect(context, first, SCARD_SHARE_EXCLUSIVE, 3, &refused, &protocol),
             SCARD_E_SHARING_VIOLATION, "an exclusive one waits until they are closed");
  ExpectSelected(p, two);
  ExpectCode(p.disconnect(one, SCARD_LEAVE_CARD), SCARD_S_SUCCESS, "one is closed");
  ExpectCode(p.disconnect(two, SCARD_RESET_CARD), SCARD_S_SUCCESS, "the other resets the card");

  s = WaitStatus(p, context, first, SCARD_STATE_UNAWARE, 0);
  Expect(Flags(s) == SCARD_STATE_PRESENT, "the card stays once nobody is connected to it");
  // The card program takes its commands in order: once the card is back, the fault is set.
  Say("@card 0 remove");
  s = WaitStatus(p, context, first, s.state, kCardWaitMs);
  Expect(Flags(s) == SCARD_STATE_EMPTY, "the card is taken out again");
  Say("@card 0 pull-on select-app");
  Say("@card 0 insert");
  s = WaitStatus(p, context, first, s.state, kCardWaitMs);
  Expect(Flags(s) == SCARD_STATE_PRESENT, "and put back, to be pulled at SELECT");
  card = Connect(p, context, first, SCARD_SHARE_EXCLUSIVE);
  ExpectCode(Transmit(p, card, kSelectApplication, response), SCARD_W_REMOVED_CARD,
             "a card pulled during a command leaves it without an answer");
  // No waiting is needed: the library marks the reader empty before SCardTransmit returns the
  // failure.
  s = WaitStatus(p, context, first, SCARD_STATE_UNAWARE, 0);
  Expect(Flags(s) == SCARD_STATE_EMPTY, "and the reader empty");
  ExpectCode(p.disconnect(card, SCARD_LEAVE_CARD), SCARD_S_SUCCESS, "its connection is closed");
  ExpectCode(p.release(context), SCARD_S_SUCCESS, "the context is released");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: reader_check readers|no-readers|card\n");
    return 2;
  }
  Pcsc p = LoadPcsc();
  std::string scenario = argv[1];
  if (scenario == "readers") return Readers(p);
  if (scenario == "no-readers") return NoReaders(p);
  if (scenario == "card") return Card(p);
  std::fprintf(stderr, "reader_check: unknown scenario %s\n", argv[1]);
  return 2;
}
