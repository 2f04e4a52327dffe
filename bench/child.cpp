#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kolvane::bench {

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  signal(SIGPIPE, SIG_IGN);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The bench's environment with `env` laid over it.
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : env) {
    if (value.empty())
      merged.erase(key);
    else
      merged[key] = value;
  }
  std::vector<std::string> entries;
  for (const auto& [key, value] : merged) entries.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // posix_spawn, as a browser starts its host: no copy of the large bench process is made,
  // so the host and its floor pay the same small price to start.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  const int failed = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  if (failed != 0) {
    close(toChild[1]);
    close(fromChild[0]);
    m_pid = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
  m_in = toChild[1];
  m_out = fromChild[0];
}

Child::~Child() {
  if (m_pid > 0) Stop();
}

// Closing the input comes first because end of file is what tells the child to leave; waiting
// before that could block forever. A repeated call finds no pid and returns 0. A child ended by
// signal 9 gives 137.
int Child::Stop() {
  if (m_in >= 0) close(m_in);
  m_in = -1;
  int status = 0;
  if (m_pid > 0) waitpid(m_pid, &status, 0);
  m_pid = -1;
  if (m_out >= 0) close(m_out);
  m_out = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Child::Readable(int timeoutMs) const {
  pollfd p{m_out, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

void Child::ReadExactly(char* buffer, size_t n, int timeoutMs) {
  size_t got = 0;
  while (got < n) {
    // The timeout restarts for each piece, so a slow but steady answer may take longer in total.
    if (!Readable(timeoutMs)) throw std::runtime_error("no answer from the child");
    ssize_t r = read(m_out, buffer + got, n - got);
    if (r <= 0) throw std::runtime_error("the child closed its output");
    got += static_cast<size_t>(r);
  }
}

void Child::SendFrame(const std::string& body) {
  // The length prefix is four bytes in the machine's own byte order, as native messaging requires.
  auto length = static_cast<uint32_t>(body.size());
  std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
  frame += body;
  if (write(m_in, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
    throw std::runtime_error("cannot write to the child");
}

std::string Child::ReceiveFrame(int timeoutMs) {
  uint32_t length = 0;
  ReadExactly(reinterpret_cast<char*>(&length), sizeof length, timeoutMs);
  std::string body(length, '\0');
  ReadExactly(body.data(), length, timeoutMs);
  return body;
}

std::string Child::Exchange(const std::string& body) {
  SendFrame(body);
  return ReceiveFrame();
}

std::string Child::ExchangeLine(const std::string& line) {
  std::string out = line + "\n";
  if (write(m_in, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
    throw std::runtime_error("cannot write to the child");
  return ReceiveLine();
}

std::string Child::ReceiveLine(int timeoutMs) {
  std::string line;
  char c = 0;
  for (;;) {
    ReadExactly(&c, 1, timeoutMs);
    if (c == '\n') break;
    line += c;
  }
  // Windows programs under Wine end their lines with CR LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

long Child::PeakKb() const {
  std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  throw std::runtime_error("no VmHWM for the child");
}

double Child::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // The text after the parenthesis starts at field 3, the state, so the count starts there too; 14
  // and 15 are user and system ticks. With 150 and 50 ticks at 100 per second the result is 2.0 s.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void Child::StopCleanly(const std::string& what) {
  if (int status = Stop(); status != 0)
    throw std::runtime_error(what + ": the process exited with status " + std::to_string(status));
}

std::string Request(int id, const std::string& call, const std::string& rest) {
  std::string body = "{\"id\":" + std::to_string(id) + ",\"call\":\"" + call + "\"";
  if (!rest.empty()) body += "," + rest;
  return body + "}";
}

}  // namespace kolvane::bench
