/*
 * Starts the host as a child process with pipes on its standard input and output, and speaks to it
 * in frames of a four-byte length and a JSON body. The constructor forks and keeps the parent's
 * pipe ends in m_in and m_out; requests are framed and written to the one, replies are read from
 * the other in the order the host wrote them. Wait and Kill reap the child and set m_pid to -1, so
 * the destructor ends only a child not yet reaped. SettingsFile makes the temporary configuration
 * that a test points the host to.
 */
#include "host_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#ifndef KOLVANE_HOST_PATH
#error "KOLVANE_HOST_PATH must name the kolvane-host binary"
#endif

namespace kolvane::test {

std::string HostProcess::HostPath() { return KOLVANE_HOST_PATH; }

std::vector<std::string> HostProcess::HostCommand(const std::string& program) {
  // The same tables run against another build of the host, such as the Windows one under Wine:
  // KOLVANE_TEST_HOST holds the words that start it in place of this build's.
  const char* other = std::getenv("KOLVANE_TEST_HOST");
  // Only the default program is replaced: a Launch that names another one runs just that. An empty
  // variable counts as unset.
  if (program != HostPath() || !other || !*other) return {program};
  std::vector<std::string> words;
  std::istringstream in(other);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int HostProcess::ThreadCount() const {
  // With an error code, opening the folder of a process that has gone does not throw; the count is
  // then 0.
  std::error_code ec;
  int n = 0;
  for (const auto& e :
       std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", ec)) {
    (void)e;
    ++n;
  }
  return n;
}

namespace {

HostProcess::Launch WithEnv(const std::map<std::string, std::string>& env) {
  HostProcess::Launch launch;
  launch.env = env;
  return launch;
}

}  // namespace

HostProcess::HostProcess(const std::map<std::string, std::string>& env)
    : HostProcess(WithEnv(env)) {}

HostProcess::HostProcess(const Launch& launch) {
  // Close-on-exec: a pcscd or another program the test starts while the host runs must not
  // inherit an end of the host's pipes, which would keep its input from ever ending.
  int toHost[2], fromHost[2];
  if (pipe2(toHost, O_CLOEXEC) != 0 || pipe2(fromHost, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  char errorTemplate[] = "/tmp/kolvane-host-stderr-XXXXXX";
  int errorFd = mkostemp(errorTemplate, O_CLOEXEC);
  if (errorFd < 0) {
    ADD_FAILURE() << "mkstemp failed";
    return;
  }
  m_errorFile = errorTemplate;
  m_pid = fork();
  if (m_pid == 0) {
    // The copies dup2 makes lack the close-on-exec flag, so these three outlive execvp.
    dup2(toHost[0], STDIN_FILENO);
    dup2(fromHost[1], STDOUT_FILENO);
    dup2(errorFd, STDERR_FILENO);
    close(toHost[0]);
    close(toHost[1]);
    close(fromHost[0]);
    close(fromHost[1]);
    close(errorFd);
    for (const auto& [k, v] : launch.env) {
      if (v.empty())
        unsetenv(k.c_str());
      else
        setenv(k.c_str(), v.c_str(), 1);
    }
    // As a browser starts it: with the default signal dispositions, whatever the test set.
    signal(SIGPIPE, SIG_DFL);
    if (launch.allowCoreDumps) {
      rlimit core{};
      getrlimit(RLIMIT_CORE, &core);
      core.rlim_cur = core.rlim_max;
      // Status 126 means the set-up failed, 127 below that the program could not be started. _exit
      // leaves the test process's exit handlers and copied buffers alone.
      if (setrlimit(RLIMIT_CORE, &core) != 0) _exit(126);
    }
    // Groups go first and the user last: once setuid has given up root, the other two calls would
    // be refused.
    if (launch.user &&
        (setgroups(0, nullptr) != 0 || setgid(*launch.user) != 0 || setuid(*launch.user) != 0))
      _exit(126);
    // The environment is already changed here, so a KOLVANE_TEST_HOST or PATH in launch.env takes
    // effect.
    std::vector<std::string> command = HostCommand(launch.program);
    command.insert(command.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(errorFd);
  // If the test kept the child's ends, reading would never meet the end of output after the host
  // exits.
  close(toHost[0]);
  close(fromHost[1]);
  m_in = toHost[1];
  m_out = fromHost[0];
  // Writing to a host that has exited then fails with EPIPE, which TrySendRaw turns into false,
  // where the signal would end the test process.
  signal(SIGPIPE, SIG_IGN);
}

HostProcess::~HostProcess() {
  if (m_pid > 0) {
    // The end of input lets the host leave by itself; only after 20 seconds is it killed. m_out
    // stays open meanwhile, so its last writes do not fail.
    if (CloseAndWait(20000) == -1) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  if (m_out >= 0) close(m_out);
  if (!m_errorFile.empty()) {
    if (::testing::Test::HasFailure()) std::cerr << "kolvane-host said:\n" << ErrorOutput();
    unlink(m_errorFile.c_str());
  }
}

std::string HostProcess::ErrorOutput() const {
  std::ifstream in(m_errorFile, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void HostProcess::CloseOutput() {
  if (m_out >= 0) close(m_out);
  m_out = -1;
}

bool HostProcess::TrySendRaw(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // A pipe may take a long frame in parts, so each write goes on from what was sent.
    ssize_t w = write(m_in, bytes.data() + sent, bytes.size() - sent);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    sent += static_cast<size_t>(w);
  }
  return true;
}

void HostProcess::SendRaw(const std::string& bytes) {
  if (!TrySendRaw(bytes)) ADD_FAILURE() << "the host's input is closed";
}

std::string HostProcess::Frame(const nlohmann::json& request) {
  std::string body = request.dump();
  // Counts UTF-8 bytes, in the machine's own byte order: {"id":1} gives 8.
  auto length = static_cast<uint32_t>(body.size());
  return std::string(reinterpret_cast<const char*>(&length), sizeof(length)) + body;
}

void HostProcess::Send(const nlohmann::json& request) { SendRaw(Frame(request)); }

bool HostProcess::ReadExactly(char* buf, size_t n, int timeoutMs) {
  // One deadline covers all n bytes, so a slow trickle cannot stretch the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t got = 0;
  while (got < n) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) return false;
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t r = read(m_out, buf + got, n - got);
    // Zero is the end of output: the host has closed its side, and waiting longer would bring
    // nothing.
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

nlohmann::json HostProcess::Poll(int timeoutMs) {
  uint32_t length = 0;
  if (!ReadExactly(reinterpret_cast<char*>(&length), sizeof(length), timeoutMs)) return nullptr;
  std::string body(length, '\0');
  // `timeoutMs` covers only the length; a reply once begun has 60 seconds of its own for its body.
  if (!ReadExactly(body.data(), length, 60000)) {
    ADD_FAILURE() << "a reply was cut short";
    return nullptr;
  }
  return nlohmann::json::parse(body);
}

nlohmann::json HostProcess::Receive(int timeoutMs) {
  nlohmann::json reply = Poll(timeoutMs);
  if (reply.is_null()) ADD_FAILURE() << "no reply from the host";
  return reply;
}

nlohmann::json HostProcess::Call(const nlohmann::json& request, int timeoutMs) {
  // Ids are not matched: a reply still unread from an earlier Send would be returned here.
  Send(request);
  return Receive(timeoutMs);
}

int HostProcess::CloseAndWait(int timeoutMs) {
  if (m_in >= 0) {
    close(m_in);
    m_in = -1;
  }
  return Wait(timeoutMs);
}

int HostProcess::Wait(int timeoutMs) {
  if (m_pid <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
      m_pid = -1;
      // Death by a signal is told as shells do: SIGKILL, 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void HostProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
  m_pid = -1;
}

bool HostProcess::OutputPending(int timeoutMs) {
  pollfd p{m_out, POLLIN, 0};
  // A closed and drained pipe wakes poll with POLLHUP alone, which does not count as output.
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
}

SettingsFile::SettingsFile(const std::string& content) {
  char tmpl[] = "/tmp/kolvane-settings-XXXXXX";
  m_folder = mkdtemp(tmpl);
  m_path = m_folder + "/kolvane.conf";
  // The unnamed stream closes at the end of this statement, so the content is written before the
  // host can start.
  std::ofstream(m_path) << content;
  chmod(m_path.c_str(), 0600);
}

SettingsFile::~SettingsFile() { std::filesystem::remove_all(m_folder); }

}  // namespace kolvane::test
