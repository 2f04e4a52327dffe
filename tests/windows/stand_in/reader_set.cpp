#include "reader_set.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace kolvane::stand_in {
namespace {

constexpr int kPollMs = 20;
constexpr DWORD kKnownShareModes[] = {SCARD_SHARE_EXCLUSIVE, SCARD_SHARE_SHARED};

SOCKET Listen(uint16_t port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  BOOL on = TRUE;
  // Has to be set before bind. It keeps another socket from taking the same port through
  // SO_REUSEADDR.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 1) != 0) {
    std::fprintf(stderr, "winscard stand-in: cannot listen on 127.0.0.1:%u\n", port);
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

bool KnownShareMode(DWORD mode) {
  for (DWORD known : kKnownShareModes) {
    if (mode == known) return true;
  }
  return false;
}

DWORD ChooseProtocol(DWORD protocols) {
  return (protocols & SCARD_PROTOCOL_T1) ? SCARD_PROTOCOL_T1 : SCARD_PROTOCOL_T0;
}

}  // namespace

ReaderSet::ReaderSet(const std::vector<ReaderPort>& readers) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  // The list is complete before the thread starts and doesn't change afterwards, which is why Find
  // and Names read it without m_mutex.
  for (const ReaderPort& port : readers) {
    auto reader = std::make_unique<Reader>();
    reader->config = port;
    reader->listener = Listen(port.port);
    m_readers.push_back(std::move(reader));
  }
  // Lives as long as the process: the library is pinned, and the ports stay its.
  std::thread([this] { Serve(); }).detach();
}

std::vector<std::string> ReaderSet::Names() const {
  std::vector<std::string> names;
  for (const auto& reader : m_readers) names.push_back(reader->config.name);
  return names;
}

std::optional<size_t> ReaderSet::Find(const std::string& name) const {
  for (size_t i = 0; i < m_readers.size(); ++i) {
    if (m_readers[i]->config.name == name) return i;
  }
  return std::nullopt;
}

void ReaderSet::Serve() {
  for (;;) {
    fd_set listening;
    FD_ZERO(&listening);
    for (const auto& reader : m_readers) {
      {
        // Only tries the lock, so a reader busy with a long exchange doesn't hold up the others.
        // The inner block ends before m_mutex is taken again below, as that mutex can't be locked
        // twice by one thread.
        std::unique_lock io(reader->io, std::try_to_lock);
        // A reader in an exchange notices a departure itself.
        if (io && reader->link && reader->link->Closed()) {
          std::lock_guard lock(m_mutex);
          Removed(*reader);
        }
      }
      std::lock_guard lock(m_mutex);
      // A listener is watched only while its reader is empty. A second program's connection waits
      // in the backlog until the card is gone.
      if (!reader->link && reader->listener != INVALID_SOCKET) {
        FD_SET(reader->listener, &listening);
      }
    }
    // Winsock's select fails at once when it has no socket to watch, so without this sleep the
    // loop would spin while each reader holds a card.
    if (listening.fd_count == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    timeval wait{0, kPollMs * 1000};
    if (select(0, &listening, nullptr, nullptr, &wait) <= 0) continue;
    for (const auto& reader : m_readers) {
      if (reader->listener != INVALID_SOCKET && FD_ISSET(reader->listener, &listening)) {
        Accept(*reader);
      }
    }
  }
}

// A card program connected: the card is in the reader. It is powered and asked for its ATR
// at once, as a reader driver does, so the status shows the ATR before anyone connects.
void ReaderSet::Accept(Reader& reader) {
  SOCKET s = accept(reader.listener, nullptr, nullptr);
  if (s == INVALID_SOCKET) return;
  {
    std::lock_guard lock(m_mutex);
    reader.arriving = true;
  }
  auto link = std::make_unique<CardLink>(s);
  Bytes atr;
  if (!link->Control(CardLink::kPowerOn) || !link->Control(CardLink::kGetAtr) ||
      !link->Receive(atr) || atr.empty()) {
    std::lock_guard lock(m_mutex);
    reader.arriving = false;
    m_changed.notify_all();
    return;
  }
  std::lock_guard io(reader.io);
  std::lock_guard lock(m_mutex);
  reader.arriving = false;
  reader.link = std::move(link);
  reader.atr = std::move(atr);
  reader.powered = true;
  ++reader.generation;
  ++reader.events;
  ++m_changes;
  m_changed.notify_all();
}

// The test counts a card as in once its program's connection is up, which may be before Serve
// has accepted it and read the ATR: a caller that asks meanwhile waits for that card (at most
// 2 s, a handshake that fails ends it sooner than never), instead of seeing an empty reader.
void ReaderSet::AwaitArrival(const Reader& reader) const {
  {
    std::lock_guard lock(m_mutex);
    if (reader.link || reader.listener == INVALID_SOCKET) return;
    if (!reader.arriving) {
      // Not yet accepted: still waiting in the listener's queue?
      fd_set pending;
      FD_ZERO(&pending);
      FD_SET(reader.listener, &pending);
      timeval now{0, 0};
      if (select(0, &pending, nullptr, nullptr, &now) <= 0) return;
    }
  }
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return reader.link != nullptr; });
}

void ReaderSet::Removed(Reader& reader) {
  // Makes a second report of the same departure harmless: the event is counted once, whether the
  // exchange or the polling thread notices it first.
  if (!reader.link) return;
  reader.link.reset();
  reader.atr.clear();
  reader.powered = false;
  ++reader.events;
  ++m_changes;
  m_changed.notify_all();
}

void ReaderSet::CountHandles(size_t reader, int& shared, int& exclusive) const {
  shared = exclusive = 0;
  for (const auto& [card, handle] : m_handles) {
    // Handles to an earlier card stay in the map until they are disconnected, but they don't
    // count. One left from generation 1 doesn't block an exclusive connection to the card of
    // generation 2.
    if (handle.reader != reader || handle.generation != m_readers[reader]->generation) continue;
    ++(handle.exclusive ? exclusive : shared);
  }
}

LONG ReaderSet::Connect(const std::string& name, DWORD shareMode, DWORD protocols,
                        SCARDHANDLE& card, DWORD& activeProtocol) {
  std::optional<size_t> index = Find(name);
  if (!index) return SCARD_E_UNKNOWN_READER;
  Reader* reader = m_readers[*index].get();
  if (!KnownShareMode(shareMode)) return SCARD_E_INVALID_VALUE;
  if ((protocols & (SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1)) == 0) return SCARD_E_PROTO_MISMATCH;
  AwaitArrival(*reader);
  std::lock_guard io(reader->io);
  std::unique_lock lock(m_mutex);
  if (!reader->link) return SCARD_E_NO_SMARTCARD;
  int shared = 0, exclusive = 0;
  CountHandles(*index, shared, exclusive);
  if (exclusive > 0 || (shareMode == SCARD_SHARE_EXCLUSIVE && shared > 0)) {
    return SCARD_E_SHARING_VIOLATION;
  }
  if (!reader->powered) {
    if (!reader->link->Control(CardLink::kPowerOn)) {
      Removed(*reader);
      return SCARD_E_NO_SMARTCARD;
    }
    reader->powered = true;
  }
  card = m_nextHandle++;
  m_handles[card] = {*index, reader->generation, shareMode == SCARD_SHARE_EXCLUSIVE};
  activeProtocol = ChooseProtocol(protocols);
  ++m_changes;
  m_changed.notify_all();
  return SCARD_S_SUCCESS;
}

LONG ReaderSet::Reconnect(SCARDHANDLE card, DWORD shareMode, DWORD protocols, DWORD initialization,
                          DWORD& activeProtocol) {
  std::unique_lock lock(m_mutex);
  auto found = m_handles.find(card);
  if (found == m_handles.end()) return SCARD_E_INVALID_HANDLE;
  if (!KnownShareMode(shareMode)) return SCARD_E_INVALID_VALUE;
  Reader& reader = *m_readers[found->second.reader];
  lock.unlock();
  std::lock_guard io(reader.io);
  lock.lock();
  if (!reader.link || found->second.generation != reader.generation) return SCARD_W_REMOVED_CARD;
  if (initialization != SCARD_LEAVE_CARD && !reader.link->Control(CardLink::kReset)) {
    Removed(reader);
    return SCARD_W_REMOVED_CARD;
  }
  found->second.exclusive = shareMode == SCARD_SHARE_EXCLUSIVE;
  activeProtocol = ChooseProtocol(protocols);
  return SCARD_S_SUCCESS;
}

LONG ReaderSet::Disconnect(SCARDHANDLE card, DWORD disposition) {
  std::unique_lock lock(m_mutex);
  auto found = m_handles.find(card);
  if (found == m_handles.end()) return SCARD_E_INVALID_HANDLE;
  // Copied because the erase invalidates `found`. The handle is given up before the card is looked
  // at, so closing succeeds even when the card has left.
  Handle handle = found->second;
  m_handles.erase(found);
  ++m_changes;
  m_changed.notify_all();
  Reader& reader = *m_readers[handle.reader];
  if (disposition != SCARD_RESET_CARD && disposition != SCARD_UNPOWER_CARD) {
    return SCARD_S_SUCCESS;
  }
  // io comes before m_mutex in the lock order, so m_mutex is released and taken again.
  lock.unlock();
  std::lock_guard io(reader.io);
  lock.lock();
  // The card may have been swapped during the wait for io; the new one must not be reset by an old
  // handle.
  if (!reader.link || handle.generation != reader.generation) return SCARD_S_SUCCESS;
  uint8_t control = disposition == SCARD_RESET_CARD ? CardLink::kReset : CardLink::kPowerOff;
  if (!reader.link->Control(control)) {
    Removed(reader);
  } else {
    reader.powered = disposition == SCARD_RESET_CARD;
  }
  return SCARD_S_SUCCESS;
}

LONG ReaderSet::Transmit(SCARDHANDLE card, const Bytes& command, Bytes& response) {
  std::unique_lock lock(m_mutex);
  auto found = m_handles.find(card);
  if (found == m_handles.end()) return SCARD_E_INVALID_HANDLE;
  Handle handle = found->second;
  Reader& reader = *m_readers[handle.reader];
  lock.unlock();
  std::lock_guard io(reader.io);
  lock.lock();
  if (!reader.link || handle.generation != reader.generation) return SCARD_W_REMOVED_CARD;
  CardLink& link = *reader.link;
  // Status queries can go on during the exchange. The link stays alive without m_mutex because
  // replacing or removing it also takes io, which is still held.
  lock.unlock();
  // A single byte would read as a control to the card.
  if (command.size() < 4) return SCARD_E_INVALID_PARAMETER;
  // A response carries at least its two status bytes, so a shorter one counts as a lost card.
  bool answered = link.Send(command) && link.Receive(response) && response.size() >= 2;
  if (answered) return SCARD_S_SUCCESS;
  lock.lock();
  Removed(reader);
  return SCARD_W_REMOVED_CARD;
}

ReaderSet::Status ReaderSet::StatusOf(const std::string& name) const {
  Status status;
  std::optional<size_t> index = Find(name);
  if (!index) return status;
  const Reader* reader = m_readers[*index].get();
  AwaitArrival(*reader);
  std::lock_guard lock(m_mutex);
  status.known = true;
  status.events = reader->events;
  if (!reader->link) {
    status.state = SCARD_STATE_EMPTY;
    return status;
  }
  status.state = SCARD_STATE_PRESENT;
  status.atr = reader->atr;
  int shared = 0, exclusive = 0;
  CountHandles(*index, shared, exclusive);
  if (exclusive > 0) status.state |= SCARD_STATE_EXCLUSIVE;
  if (shared > 0) status.state |= SCARD_STATE_INUSE;
  return status;
}

uint64_t ReaderSet::Changes() const {
  std::lock_guard lock(m_mutex);
  return m_changes;
}

bool ReaderSet::WaitForChange(uint64_t seen, DWORD timeoutMs) const {
  std::unique_lock lock(m_mutex);
  // Comparing with the caller's count means no change is lost between Changes() and this wait: if
  // `seen` is 7 and the count is already 8, it returns at once.
  auto changed = [&] { return m_changes != seen; };
  if (timeoutMs == INFINITE) {
    m_changed.wait(lock, changed);
    return true;
  }
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), changed);
}

}  // namespace kolvane::stand_in
