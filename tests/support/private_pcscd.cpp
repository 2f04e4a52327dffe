/*
 * Runs pcscd as a child process and queries it through the ordinary PC/SC client calls. Start()
 * settles the folder, the socket path and the ports, writes the reader configuration, launches the
 * child and polls until both readers show up. Restart() repeats just the launch and the wait, so
 * folder and ports stay the same. The stored process id and owner decide who may signal the child
 * and remove the folder.
 */
#include "support/private_pcscd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/program_path.h"

namespace kolvane::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr auto kTermLimit = std::chrono::seconds(5);
constexpr int kStartAttempts = 4;
constexpr char kDriver[] = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
constexpr char kUnshare[] = "/usr/bin/unshare";

// The errno of unshare(CLONE_NEWNS) in a child that does nothing else, or 0 when it succeeded.
int MountNamespaceError() {
  // unshare() would move the calling process into the new namespace, so a throwaway child tries it
  // and sends the errno back through the pipe.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return error;
  }
  if (pid == 0) {
    int error = ::unshare(CLONE_NEWNS) == 0 ? 0 : errno;
    [[maybe_unused]] ssize_t written = ::write(fds[1], &error, sizeof error);
    ::_exit(0);
  }
  ::close(fds[1]);
  // A child that dies without writing leaves end of file, since the parent's write end is closed;
  // the short read then counts as EPERM.
  int error = EPERM;
  if (::read(fds[0], &error, sizeof error) != sizeof error) error = EPERM;
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return error;
}

std::string FindUnavailable() {
  const std::string prefix = "private pcscd unavailable: ";
  const std::string leaveOut = "; leave these tests out with ctest -LE pcscd";
  if (::geteuid() != 0)
    return prefix + "it runs in a mount namespace of its own, which needs root (this is uid " +
           std::to_string(::geteuid()) + ")" + leaveOut;
  if (!ProgramInstalled("pcscd"))
    return prefix + "pcscd is not installed (scripts/install-deps)" + leaveOut;
  if (::access(kDriver, R_OK) != 0)
    return prefix + "the vpcd driver " + kDriver +
           " is missing (package vsmartcard-vpcd, scripts/install-deps)" + leaveOut;
  if (::access(kUnshare, X_OK) != 0)
    return prefix + kUnshare + " is missing (package util-linux)" + leaveOut;
  if (int error = MountNamespaceError())
    return prefix + "no mount namespace of its own (unshare: " + std::strerror(error) + ")" +
           leaveOut;
  return "";
}

bool PortIsFree(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Binding to every interface fails if any local IPv4 address holds the port. The answer can be
  // outdated as soon as the socket closes, which is why Start() retries.
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

// Below the kernel's ephemeral range, so outgoing connections of other tests do not take them.
uint16_t PickPortPair() {
  std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  std::uniform_int_distribution<int> base(10000, 30000);
  for (int attempt = 0; attempt < 200; ++attempt) {
    // Clearing the lowest bit makes the first port even: 12345 becomes 12344, and the pair is
    // 12344 and 12345. Pairs drawn by parallel tests thus match fully or not at all.
    auto port = static_cast<uint16_t>(base(random) & ~1);
    if (PortIsFree(port) && PortIsFree(static_cast<uint16_t>(port + 1))) return port;
  }
  throw std::runtime_error("no two free loopback ports");
}

// A PC/SC context of its own for one query; pcscd may have been restarted since the last one.
class Context {
 public:
  Context() {
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context) != SCARD_S_SUCCESS)
      m_context = 0;
  }
  ~Context() {
    if (m_context != 0) SCardReleaseContext(m_context);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  bool Valid() const { return m_context != 0; }
  SCARDCONTEXT Get() const { return m_context; }

 private:
  SCARDCONTEXT m_context = 0;
};

std::vector<std::string> ListReaders(SCARDCONTEXT context) {
  DWORD length = 0;
  // The first call asks for the size alone. If the list grows before the second call, that call
  // fails, and the empty result makes a polling caller ask again.
  if (SCardListReaders(context, nullptr, nullptr, &length) != SCARD_S_SUCCESS) return {};
  std::string buffer(length, '\0');
  if (SCardListReaders(context, nullptr, buffer.data(), &length) != SCARD_S_SUCCESS) return {};
  buffer.resize(std::min<size_t>(length, buffer.size()));
  std::vector<std::string> names;
  // Each name ends in NUL, and one more NUL ends the list. For A, NUL, B, NUL, NUL the names start
  // at 0 and 2, and the NUL at 4 stops the loop.
  for (size_t start = 0; start < buffer.size() && buffer[start] != '\0';) {
    size_t end = buffer.find('\0', start);
    if (end == std::string::npos) end = buffer.size();
    names.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

PrivatePcscd::~PrivatePcscd() { Stop(); }

std::string PrivatePcscd::ReaderName(int reader) {
  // pcsc-lite adds two-digit numbers to the configured FRIENDLYNAME, so reader 1 is "Virtual PCD
  // 00 01".
  return "Virtual PCD 00 0" + std::to_string(reader);
}

const std::string& PrivatePcscd::Unavailable() {
  static const std::string why = FindUnavailable();
  return why;
}

void PrivatePcscd::Start() {
  if (IsRunning()) return;
  if (!Unavailable().empty()) throw std::runtime_error(Unavailable());
  if (m_folder.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kolvane-pcscd-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
  } else {
    // The PC/SC client library keeps the first socket name it saw, so the path never changes.
    std::filesystem::create_directories(m_folder);
  }
  ::setenv("PCSCLITE_CSOCK_NAME", SocketPath().c_str(), 1);
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    m_port = PickPortPair();
    if (TryStart()) return;
    Terminate();  // most likely another test took a port between the check and vpcd's bind
  }
  std::string output = Output();
  throw std::runtime_error("private pcscd did not come up; its output:\n" + output);
}

bool PrivatePcscd::TryStart() {
  std::filesystem::path confDir = std::filesystem::path(m_folder) / "reader.conf.d";
  std::filesystem::create_directories(confDir);
  // One entry serves both readers: with port 12344, reader 0 is on 12344 and reader 1 on 12345.
  std::ofstream conf(confDir / "vpcd");
  conf << "FRIENDLYNAME \"Virtual PCD\"\n"
       << "DEVICENAME   /dev/null:" << m_port << "\n"
       << "LIBPATH      " << kDriver << "\n"
       << "CHANNELID    " << m_port << "\n";
  // Closing flushes the file, so the check below also catches a failed last write.
  conf.close();
  if (!conf) throw std::runtime_error("cannot write reader.conf");
  Launch();
  return WaitForReaders(2);
}

void PrivatePcscd::Launch() {
  // A pcscd ended by SIGKILL leaves these behind, and its dead socket would still be at the path
  // clients use.
  std::filesystem::remove(SocketPath());
  std::filesystem::remove(m_folder + "/pcscd.pid");
  // The tmpfs hides the system's /run. The bind mount then puts the folder at /run/pcscd, so a
  // socket made there shows up at SocketPath() for clients outside the namespace. The strings are
  // built before fork() because the child must not allocate.
  std::string script = "mount -t tmpfs tmpfs /run && mkdir -p /run/pcscd && mount --bind '" +
                       m_folder + "' /run/pcscd && exec pcscd -f -c '" + m_folder +
                       "/reader.conf.d'";
  std::string logPath = m_folder + "/pcscd.log";
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here on: the test process has threads.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl() took effect, no death signal would come; the changed
    // parent id reveals it.
    if (::getppid() != parent) ::_exit(127);
    // Appending keeps the output of earlier attempts and restarts for Output().
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int null = ::open("/dev/null", O_RDONLY);
    if (log < 0 || null < 0) ::_exit(127);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execl(kUnshare, "unshare", "-m", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  m_pid = pid;  // unshare and sh exec in place: this is pcscd's PID
  m_owner = parent;
}

void PrivatePcscd::Terminate() {
  // The first test matters because kill() with -1 would signal every process it may reach. The
  // second keeps a forked copy of this object away from the parent's pcscd.
  if (m_pid <= 0 || ::getpid() != m_owner) return;
  ::kill(m_pid, SIGTERM);
  auto deadline = Clock::now() + kTermLimit;
  int status = 0;
  // A result of 0 means still running. After 5 seconds SIGKILL follows, and a blocking wait reaps
  // the child.
  while (::waitpid(m_pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  m_pid = -1;
}

void PrivatePcscd::Stop() {
  // Tested here too, because an early return from Terminate() alone would not protect the folder.
  if (m_pid > 0 && ::getpid() != m_owner) return;
  Terminate();
  if (!m_folder.empty()) {
    // m_folder keeps its value, so a later Start() makes the same path again.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
}

void PrivatePcscd::Restart() {
  Terminate();
  Launch();
  if (!WaitForReaders(2)) {
    throw std::runtime_error("private pcscd did not come back; its output:\n" + Output());
  }
}

std::string PrivatePcscd::Output() const {
  std::ifstream in(m_folder + "/pcscd.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> PrivatePcscd::Readers() const {
  Context context;
  return context.Valid() ? ListReaders(context.Get()) : std::vector<std::string>{};
}

bool PrivatePcscd::WaitForReaders(size_t count, std::chrono::milliseconds limit) const {
  auto deadline = Clock::now() + limit;
  while (true) {
    if (Readers().size() >= count) return true;
    // A pcscd that has exited will not list anything.
    if (m_pid <= 0 || ::waitpid(m_pid, nullptr, WNOHANG) != 0) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool PrivatePcscd::WaitForCard(const std::string& readerName, bool present,
                               std::chrono::milliseconds limit) const {
  auto deadline = Clock::now() + limit;
  Context context;
  if (!context.Valid()) return false;
  SCARD_READERSTATE state{};
  state.szReader = readerName.c_str();
  // UNAWARE makes the first call report the present state at once instead of waiting for a change.
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // DWORD is unsigned, so a negative remainder would turn into a huge timeout.
    DWORD timeout = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    LONG rv = SCardGetStatusChange(context.Get(), timeout, &state, 1);
    if (rv == SCARD_S_SUCCESS) {
      if (((state.dwEventState & SCARD_STATE_PRESENT) != 0) == present) return true;
      // Handing back the state just seen makes the next call block until something differs from
      // it. CHANGED is a result flag and is masked out.
      state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    } else if (rv != SCARD_E_TIMEOUT) {
      return false;
    }
    if (Clock::now() >= deadline) return false;
  }
}

}  // namespace kolvane::test
