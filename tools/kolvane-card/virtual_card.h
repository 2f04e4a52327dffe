#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "card_applet.h"
#include "fault.h"
#include "hex.h"

namespace kolvane::tools {

struct VirtualCardConfig {
  uint16_t port = 0;  // where vpcd listens for this reader's card
  CardProfile profile;
  // T=0 and T=1 offered; pcscd connects with either.
  Bytes atr = {0x3B, 0x80, 0x80, 0x01, 0x01};
  bool inserted = true;
};

// One APDU as the card saw it.
struct LogEntry {
  Bytes command;
  std::optional<Bytes> response;  // nothing: the card was pulled instead of answering

  // "00 A4 ... -> 90 00"; with maskPin the VERIFY data are shown as "****".
  std::string Text(bool maskPin) const;
};

// The customer's chip card played to vpcd from its own thread. Every method is thread-safe.
class VirtualCard {
 public:
  using Observer = std::function<void(const LogEntry&)>;

  // Starts at once; when inserted, it keeps trying to reach vpcd until it does.
  explicit VirtualCard(VirtualCardConfig config, Observer observer = {});
  ~VirtualCard();
  VirtualCard(const VirtualCard&) = delete;
  VirtualCard& operator=(const VirtualCard&) = delete;

  // Removal closes the connection, so pcscd sees the card gone; insertion reconnects.
  void Insert();
  void Remove();
  bool IsInserted() const;
  // The connection to vpcd is up.
  bool IsConnected() const;
  // Drops the connection and makes a new one, as if pulled and put back at once.
  void Reconnect();

  void AddFault(Fault fault);
  void ClearFaults();

  void SetRecord(Bytes record);
  int RemainingTries() const;
  Bytes CardKey() const;
  uint16_t Port() const { return m_port; }

  std::vector<LogEntry> Log() const;
  void ClearLog();

 private:
  void Run();
  void Serve(class VpcdLink& link);
  std::optional<Bytes> AnswerControl(uint8_t control);
  std::optional<Bytes> AnswerApdu(const Bytes& apdu);
  std::optional<Bytes> Respond(const Bytes& apdu);
  void DropLink();

  const uint16_t m_port;
  const Bytes m_atr;
  const Observer m_observer;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_inserted;
  bool m_stopping = false;
  VpcdLink* m_link = nullptr;
  CardApplet m_applet;
  std::vector<Fault> m_faults;
  std::vector<LogEntry> m_log;
  std::thread m_worker;
};

}  // namespace kolvane::tools
