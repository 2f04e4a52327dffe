#pragma once
#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kolvane::test {

// A kolvane-host child process spoken to over its standard input and output, as a browser does.
// Its standard error goes to a file (shown when the test failed).
class HostProcess {
 public:
  struct Launch {
    Launch() = default;  // not an aggregate: a brace list of variables means the other constructor
    std::string program = HostPath();
    std::vector<std::string> args = {"chrome-extension://test/"};
    // Adds to (or, with an empty value, removes from) the test's own environment.
    std::map<std::string, std::string> env;
    // Run as this user (and its group) instead of the test's.
    std::optional<uid_t> user;
    // Raise the core size limit to its hard limit first, as `ulimit -c unlimited` does.
    bool allowCoreDumps = false;
  };

  explicit HostProcess(const std::map<std::string, std::string>& env = {});
  explicit HostProcess(const Launch& launch);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  void SendRaw(const std::string& bytes);
  // SendRaw without failing the test: false once the host's input is closed.
  bool TrySendRaw(const std::string& bytes);
  void Send(const nlohmann::json& request);
  static std::string Frame(const nlohmann::json& request);
  // Closes the test's end of the host's output: the host's next write fails.
  void CloseOutput();
  // What the host has written on standard error so far.
  std::string ErrorOutput() const;
  pid_t Pid() const { return m_pid; }
  // The next reply; fails the test (and returns null) when none comes within `timeoutMs`.
  nlohmann::json Receive(int timeoutMs = 60000);
  // The next reply if one comes within `timeoutMs`, else null (no failure).
  nlohmann::json Poll(int timeoutMs);
  nlohmann::json Call(const nlohmann::json& request, int timeoutMs = 60000);
  // Closes the host's input and waits for it to exit; returns its exit status.
  int CloseAndWait(int timeoutMs = 60000);
  // Waits for the host to exit (its input left as it is): its exit status, or -1 if it did not.
  int Wait(int timeoutMs);
  void Kill();
  // True once the host has written something the test has not read yet.
  bool OutputPending(int timeoutMs);

  static std::string HostPath();
  // The words that start `program`: the host named by KOLVANE_TEST_HOST (a command, such as
  // `wine PATH\kolvane-host.exe`) in place of HostPath() when it is set.
  static std::vector<std::string> HostCommand(const std::string& program);
  // The threads the host runs now.
  int ThreadCount() const;

 private:
  bool ReadExactly(char* buf, size_t n, int timeoutMs);

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_errorFile;
};

// A settings file in a fresh temporary folder, mode 0600.
class SettingsFile {
 public:
  explicit SettingsFile(const std::string& content);
  ~SettingsFile();
  const std::string& path() const { return m_path; }
  const std::string& folder() const { return m_folder; }

 private:
  std::string m_folder;
  std::string m_path;
};

}  // namespace kolvane::test
