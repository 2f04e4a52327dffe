/*
 * Runs the card on a worker thread that connects to the reader driver, answers its messages and
 * connects again while the card is inserted. Run owns the link; Serve takes one message at a time
 * and passes it to AnswerControl or AnswerApdu, where a matching fault may change or suppress the
 * applet's reply. One mutex guards the applet, faults, log, flags and link pointer, which the
 * public methods share with the worker. It is released while connecting, during link traffic and
 * for the observer call.
 */
#include "virtual_card.h"

#include <algorithm>
#include <chrono>

#include "account_record.h"
#include "vpcd_link.h"

namespace kolvane::tools {

namespace {

constexpr uint8_t kPowerOff = 0;
constexpr uint8_t kPowerOn = 1;
constexpr uint8_t kReset = 2;
constexpr uint8_t kGetAtr = 4;
constexpr auto kConnectRetry = std::chrono::milliseconds(20);

}  // namespace

std::string LogEntry::Text(bool maskPin) const {
  // More than five bytes means that there is data after Lc to hide; the header and Lc stay
  // readable.
  bool masked = maskPin && command.size() > 5 && command[1] == 0x20;
  std::string text =
      masked ? HexText(Bytes(command.begin(), command.begin() + 5)) + " ****" : HexText(command);
  text += response ? " -> " + HexText(*response) : " -> (pulled)";
  return text;
}

VirtualCard::VirtualCard(VirtualCardConfig config, Observer observer)
    : m_port(config.port),
      m_atr(std::move(config.atr)),
      m_observer(std::move(observer)),
      m_inserted(config.inserted),
      m_applet(std::move(config.profile)) {
  // Started last, when the other members are ready. If the applet's constructor throws, no thread
  // has been started.
  m_worker = std::thread([this] { Run(); });
}

VirtualCard::~VirtualCard() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    DropLink();
  }
  m_changed.notify_all();
  // The mutex must be free by now, because the worker takes it again on its way out of Run.
  m_worker.join();
}

// The caller must hold m_mutex: Run clears m_link under it before the link object is destroyed, so
// a non-null pointer is still valid here.
void VirtualCard::DropLink() {
  if (m_link != nullptr) m_link->Shutdown();
}

void VirtualCard::Insert() {
  {
    std::lock_guard lock(m_mutex);
    m_inserted = true;
  }
  m_changed.notify_all();
}

void VirtualCard::Remove() {
  {
    std::lock_guard lock(m_mutex);
    m_inserted = false;
    DropLink();
  }
  m_changed.notify_all();
}

// m_inserted is left alone, so Run connects again once Serve returns; after Remove it would wait
// for Insert.
void VirtualCard::Reconnect() {
  std::lock_guard lock(m_mutex);
  DropLink();
}

bool VirtualCard::IsInserted() const {
  std::lock_guard lock(m_mutex);
  return m_inserted;
}

bool VirtualCard::IsConnected() const {
  std::lock_guard lock(m_mutex);
  return m_link != nullptr;
}

void VirtualCard::AddFault(Fault fault) {
  std::lock_guard lock(m_mutex);
  m_faults.push_back(std::move(fault));
}

void VirtualCard::ClearFaults() {
  std::lock_guard lock(m_mutex);
  m_faults.clear();
}

void VirtualCard::SetRecord(Bytes record) {
  std::lock_guard lock(m_mutex);
  m_applet.SetRecord(std::move(record));
}

Bytes VirtualCard::CardKey() const {
  std::lock_guard lock(m_mutex);
  return m_applet.CardKey();
}

int VirtualCard::RemainingTries() const {
  std::lock_guard lock(m_mutex);
  return m_applet.RemainingTries();
}

std::vector<LogEntry> VirtualCard::Log() const {
  std::lock_guard lock(m_mutex);
  return m_log;
}

void VirtualCard::ClearLog() {
  std::lock_guard lock(m_mutex);
  m_log.clear();
}

void VirtualCard::Run() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    if (!m_inserted) {
      m_changed.wait(lock, [this] { return m_stopping || m_inserted; });
      continue;
    }
    lock.unlock();
    std::optional<VpcdLink> link = VpcdLink::Connect(m_port);
    lock.lock();
    if (!link) {
      // pcscd may not be listening yet, or is being restarted.
      m_changed.wait_for(lock, kConnectRetry, [this] { return m_stopping || !m_inserted; });
      continue;
    }
    // Remove or the destructor may have run while the lock was released, when m_link was still
    // null and there was nothing to shut down. The new link is given up here instead.
    if (m_stopping || !m_inserted) continue;
    m_link = &*link;
    lock.unlock();
    Serve(*link);
    lock.lock();
    m_link = nullptr;
    m_applet.Reset();  // a card out of the reader has no power
  }
}

void VirtualCard::Serve(VpcdLink& link) {
  Bytes payload;
  while (link.Receive(payload)) {
    // Length alone tells the two kinds apart: one byte is a control code, anything else is treated
    // as an APDU.
    if (payload.size() == 1) {
      std::optional<Bytes> answer = AnswerControl(payload[0]);
      if (answer && !link.Send(*answer)) return;
      continue;
    }
    std::optional<Bytes> response = AnswerApdu(payload);
    if (!response) {
      std::lock_guard lock(m_mutex);
      m_inserted = false;  // pulled during the command: the answer never comes
      return;
    }
    if (!link.Send(*response)) return;
  }
}

// Only the ATR request is answered.
std::optional<Bytes> VirtualCard::AnswerControl(uint8_t control) {
  std::lock_guard lock(m_mutex);
  switch (control) {
    case kPowerOff:
    case kPowerOn:
    case kReset:
      m_applet.Reset();
      return std::nullopt;
    case kGetAtr:
      return m_atr;
    default:
      return std::nullopt;
  }
}

// Nothing: the card was pulled instead of answering.
std::optional<Bytes> VirtualCard::AnswerApdu(const Bytes& apdu) {
  std::optional<Bytes> response = Respond(apdu);
  LogEntry entry{apdu, response};
  {
    std::lock_guard lock(m_mutex);
    m_log.push_back(entry);
  }
  // Called without the lock, so an observer can use methods such as Log() without a deadlock.
  if (m_observer) m_observer(entry);
  return response;
}

std::optional<Bytes> VirtualCard::Respond(const Bytes& apdu) {
  std::lock_guard lock(m_mutex);
  auto match = std::find_if(m_faults.begin(), m_faults.end(),
                            [&](const Fault& f) { return f.command.Matches(apdu); });
  if (match == m_faults.end()) return m_applet.Respond(apdu);
  // With skip 1 the first match runs as usual and the second gets the fault. While this fault is
  // counting down, later faults that match are not looked at.
  if (match->skip > 0) {
    --match->skip;
    return m_applet.Respond(apdu);
  }
  // Copied because erase invalidates match, while the steps below still need the fault's fields.
  Fault fault = *match;
  if (fault.once) m_faults.erase(match);
  if (fault.pull) return std::nullopt;
  Bytes response;
  // With a status alone the applet never sees the command, so a refused VERIFY costs no try. With
  // data set it runs and changes the card's state.
  if (fault.status && !fault.data) {
    response = {static_cast<uint8_t>(*fault.status >> 8), static_cast<uint8_t>(*fault.status)};
  } else {
    response = m_applet.Respond(apdu);
  }
  if (fault.data) {
    // The argument of value_or is evaluated even if a status is set; that works because the applet
    // has run here and its answers end in two status bytes. An answer 12 34 90 00 with data AB
    // becomes AB 90 00.
    uint16_t sw = fault.status.value_or(
        static_cast<uint16_t>(response[response.size() - 2] << 8 | response.back()));
    response = *fault.data;
    response.push_back(static_cast<uint8_t>(sw >> 8));
    response.push_back(static_cast<uint8_t>(sw));
  }
  // The limit counts the status word too: 90 00 cut to 1 sends just 90, and a limit at or above
  // the length changes nothing.
  if (fault.cutTo && *fault.cutTo < response.size()) response.resize(*fault.cutTo);
  return response;
}

}  // namespace kolvane::tools
