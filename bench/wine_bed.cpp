#include "wine_bed.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/posix/trusted_file.h"

namespace kolvane::bench {
namespace {

constexpr char kTests[] = KOLVANE_SOURCE_DIR "/tests/windows";

// Runs `argv` to its end with `env` added and its output in `log`; throws unless it exits 0.
void RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& log) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    for (const auto& [key, value] : env) {
      if (value.empty())
        unsetenv(key.c_str());
      else
        setenv(key.c_str(), value.c_str(), 1);
    }
    // Not through stdio, which would write out the bench's unflushed table a second time.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " " + argv[1] + " failed; see " + log);
}

std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin";
  for (size_t start = 0, end; start <= folders.size(); start = end + 1) {
    end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw std::runtime_error(name + " is not on the PATH (scripts/install-windows-deps)");
}

}  // namespace

WineBed::WineBed(const std::string& build)
    : m_wine(OnPath("wine")),
      m_build(build),
      m_root(build + "/wine-bench"),
      m_prefix(m_root + "/prefix") {
  std::filesystem::create_directories(m_root);
  const std::string log = m_root + "/setup.log";
  std::filesystem::remove(log);
  RunToEnd({"bash", std::string(kTests) + "/wine_prefix.sh", "setup", m_prefix,
            m_build + "/bin/winscard.dll"},
           {}, log);
  // Persistent until the cleanup ends it; started while none runs, once the setup's has gone.
  RunToEnd({"wineserver", "-p"}, PrefixEnv(), log);
  try {
    RunToEnd({"bash", std::string(kTests) + "/operations/operations_setup.sh",
              m_build + "/bin/Kolvane.DLL"},
             PrefixEnv(), log);
  } catch (const std::exception&) {
    EndServer();
    throw;
  }
}

WineBed::~WineBed() { EndServer(); }

void WineBed::EndServer() const {
  try {
    RunToEnd({"bash", std::string(kTests) + "/wine_prefix.sh", "cleanup", m_prefix}, {},
             m_root + "/setup.log");
  } catch (const std::exception&) {
    // The prefix's wineserver is gone already.
  }
}

std::vector<std::string> WineBed::Command(const std::string& program,
                                          const std::vector<std::string>& args) const {
  std::vector<std::string> argv{m_wine, m_build + "/bench/windows/" + program + ".exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::map<std::string, std::string> WineBed::PrefixEnv() const {
  // No display: a window would block nobody, and the bench's own X server is not Wine's.
  return {{"WINEPREFIX", m_prefix},
          {"WINEARCH", "win32"},
          {"WINEDEBUG", "-all"},
          {"DISPLAY", ""},
          {"WAYLAND_DISPLAY", ""}};
}

std::map<std::string, std::string> WineBed::Env(
    uint16_t port, const std::map<std::string, std::string>& extra) const {
  // As the Wine tests run: the stand-in instead of Wine's own winscard, the cardholder's code
  // page 950 locale beside the prefix.
  auto env = PrefixEnv();
  env["WINEDLLOVERRIDES"] = "winscard=n";
  env["LOCPATH"] = m_root + "/locale";
  env["LC_ALL"] = "zh_TW.UTF-8";
  env["KOLVANE_TEST_READERS"] = "Virtual PCD 00 00=" + std::to_string(port);
  for (const auto& [key, value] : extra) env[key] = value;
  return env;
}

std::string WineBed::WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

uint16_t FreeLoopbackPort() {
  const platform::UniqueFd s(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!s || bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

}  // namespace kolvane::bench
