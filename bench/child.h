#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace kolvane::bench {

// A child process spoken to over its standard input and output: native-messaging frames for
// hosts, lines for the floor programs. Stopped (input closed, then waited for) when it goes.
class Child {
 public:
  // `env` adds to the bench's own environment (an empty value removes the variable).
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // One frame out, one frame in; throws when the child does not answer within a minute.
  std::string Exchange(const std::string& body);
  void SendFrame(const std::string& body);
  std::string ReceiveFrame(int timeoutMs = 60000);
  // One line out, one line in (without the line end), for the floor programs.
  std::string ExchangeLine(const std::string& line);
  // The next line (without the line end); throws when none comes within `timeoutMs`.
  std::string ReceiveLine(int timeoutMs = 60000);
  // True when a frame or line has arrived (or the child has closed its output).
  bool Readable(int timeoutMs) const;

  pid_t Pid() const { return m_pid; }
  // Peak resident memory (VmHWM) in KiB.
  long PeakKb() const;
  // User plus system CPU time so far, in seconds.
  double CpuSeconds() const;
  // Closes the child's input and waits for it to exit; returns its exit status (128 + the
  // signal when a signal ended it).
  int Stop();
  // The same, throwing unless the status is 0.
  void StopCleanly(const std::string& what);

 private:
  void ReadExactly(char* buffer, size_t n, int timeoutMs);

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
};

// A request frame of the host's protocol.
std::string Request(int id, const std::string& call, const std::string& rest);

}  // namespace kolvane::bench
