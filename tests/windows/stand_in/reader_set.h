#pragma once
#include <winsock2.h>
// After winsock2.h, which must come first.
#include <winscard.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "card_link.h"
#include "reader_list.h"

namespace kolvane::stand_in {

// The readers of the process: each listens on its loopback port, holds a card while a card
// program is connected there, and has none once it disconnects. A thread of its own accepts
// card programs and notices when they leave. Every method is thread-safe.
class ReaderSet {
 public:
  explicit ReaderSet(const std::vector<ReaderPort>& readers);
  ReaderSet(const ReaderSet&) = delete;
  ReaderSet& operator=(const ReaderSet&) = delete;

  std::vector<std::string> Names() const;

  LONG Connect(const std::string& reader, DWORD shareMode, DWORD protocols, SCARDHANDLE& card,
               DWORD& activeProtocol);
  LONG Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD protocols, DWORD initialization,
                 DWORD& activeProtocol);
  LONG Disconnect(SCARDHANDLE card, DWORD disposition);
  LONG Transmit(SCARDHANDLE card, const Bytes& command, Bytes& response);

  struct Status {
    bool known = false;
    DWORD state = 0;      // SCARD_STATE_* bits
    uint16_t events = 0;  // insertions and removals so far
    Bytes atr;
  };
  Status StatusOf(const std::string& reader) const;
  // Counts every change of any reader's status.
  uint64_t Changes() const;
  // False when `timeoutMs` (INFINITE waits) passed with Changes() still `seen`.
  bool WaitForChange(uint64_t seen, DWORD timeoutMs) const;

 private:
  struct Reader {
    ReaderPort config;
    SOCKET listener = INVALID_SOCKET;
    // Held while the card link is used or replaced, so that one exchange runs at a time.
    std::mutex io;
    // Under m_mutex (and io to replace it).
    std::unique_ptr<CardLink> link;
    uint32_t generation = 0;  // one more for every card that comes
    uint16_t events = 0;
    bool powered = false;
    bool arriving = false;  // accepted, its ATR not yet read
    Bytes atr;
  };
  struct Handle {
    size_t reader;
    uint32_t generation;
    bool exclusive;
  };

  void Serve();
  void Accept(Reader& reader);
  // Without the reader's io and m_mutex: waits for a card program the system has connected but
  // Serve has not yet taken in.
  void AwaitArrival(const Reader& reader) const;
  // Under m_mutex and the reader's io.
  void Removed(Reader& reader);
  // The reader's place in m_readers.
  std::optional<size_t> Find(const std::string& name) const;
  // Under m_mutex: the connections to the card in `reader` now.
  void CountHandles(size_t reader, int& shared, int& exclusive) const;

  std::vector<std::unique_ptr<Reader>> m_readers;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  uint64_t m_changes = 0;
  std::map<SCARDHANDLE, Handle> m_handles;
  SCARDHANDLE m_nextHandle = 0x1000;
};

}  // namespace kolvane::stand_in
