#pragma once
#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace kolvane::test {

// A kolvane-host child process spoken to over its standard input and output, as a browser does.
class HostProcess {
 public:
  // `env` adds to (or, with an empty value, removes from) the test's own environment.
  explicit HostProcess(const std::map<std::string, std::string>& env = {});
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  void SendRaw(const std::string& bytes);
  void Send(const nlohmann::json& request);
  // The next reply; fails the test (and returns null) when none comes within `timeoutMs`.
  nlohmann::json Receive(int timeoutMs = 60000);
  // The next reply if one comes within `timeoutMs`, else null (no failure).
  nlohmann::json Poll(int timeoutMs);
  nlohmann::json Call(const nlohmann::json& request, int timeoutMs = 60000);
  // Closes the host's input and waits for it to exit; returns its exit status.
  int CloseAndWait(int timeoutMs = 60000);

  static std::string HostPath();
  // The threads the host runs now.
  int ThreadCount() const;

 private:
  bool ReadExactly(char* buf, size_t n, int timeoutMs);

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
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
