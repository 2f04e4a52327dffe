#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kolvane::test {

// A pcscd of the test's own, in its own mount namespace, with the vpcd driver on two loopback
// ports. The system's pcscd is never touched. Clients of this process (and its children) reach
// it through PCSCLITE_CSOCK_NAME, which Start() sets.
class PrivatePcscd {
 public:
  static constexpr std::chrono::seconds kWaitLimit{10};

  PrivatePcscd() = default;
  ~PrivatePcscd();
  PrivatePcscd(const PrivatePcscd&) = delete;
  PrivatePcscd& operator=(const PrivatePcscd&) = delete;

  // Why this process cannot run one (it needs root, a mount namespace of its own, pcscd, the
  // vpcd driver and unshare), or empty when it can.
  static const std::string& Unavailable();

  // Throws std::runtime_error when pcscd cannot be had or does not come up with its two readers.
  void Start();
  void Stop();
  // Same folder, socket and ports: cards reconnect by themselves, clients need a new context.
  void Restart();

  bool IsRunning() const { return m_pid > 0; }
  // Reader 0 is on Port(), reader 1 on Port() + 1.
  uint16_t Port() const { return m_port; }
  uint16_t ReaderPort(int reader) const { return static_cast<uint16_t>(m_port + reader); }
  static std::string ReaderName(int reader);
  const std::string& Folder() const { return m_folder; }
  std::string SocketPath() const { return m_folder + "/pcscd.comm"; }
  // pcscd's own output, for a failing test's message.
  std::string Output() const;

  // Bounded waits on the reader state as pcscd reports it.
  bool WaitForReaders(size_t count, std::chrono::milliseconds limit = kWaitLimit) const;
  bool WaitForCard(const std::string& readerName, bool present,
                   std::chrono::milliseconds limit = kWaitLimit) const;
  std::vector<std::string> Readers() const;

 private:
  void Launch();
  void Terminate();
  bool TryStart();

  std::string m_folder;
  uint16_t m_port = 0;
  pid_t m_pid = -1;
  // A forked child of the test inherits this object but must not stop the parent's pcscd.
  pid_t m_owner = -1;
};

}  // namespace kolvane::test
