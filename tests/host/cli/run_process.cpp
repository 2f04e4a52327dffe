/*
 * Starts a child process with its three standard streams on pipes, feeds it the input and collects
 * both outputs until they end, then reaps it. One poll loop serves all the pipes together, so a
 * child that fills one output while its input is still being written cannot deadlock with the
 * parent.
 */
#include "run_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kolvane::cli::test {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  // Closing sets the descriptor to -1, so a pipe end closed early is not closed again here.
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fds[0] >= 0) close(fds[0]);
    fds[0] = -1;
  }
  void CloseWrite() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
};

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input) {
  ProcessResult result;
  Pipe in, out, err;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    dup2(in.fds[0], 0);
    dup2(out.fds[1], 1);
    dup2(err.fds[1], 2);
    // The originals must go: a child that kept the write end of its own input would never see it
    // end.
    for (int fd : {in.fds[0], in.fds[1], out.fds[0], out.fds[1], err.fds[0], err.fds[1]}) close(fd);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent drops the child's ends, or its reads would never reach end of file.
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();
  // A child may exit without reading its input; the write then fails instead of killing the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input.empty()) in.CloseWrite();
  std::string* sinks[] = {&result.out, &result.err};
  int sources[] = {out.fds[0], err.fds[0]};
  int open = 2;
  while (open > 0) {
    pollfd fds[3];
    int n = 0;
    // poll ignores a negative descriptor, so a finished output keeps its slot and the input is
    // always at index 2.
    for (int i = 0; i < 2; ++i) fds[n++] = {sources[i], POLLIN, 0};
    if (in.fds[1] >= 0) fds[n++] = {in.fds[1], POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (sources[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t got = read(sources[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        sources[i] = -1;
        --open;
      }
    }
    if (n == 3 && fds[2].revents) {
      ssize_t put = write(in.fds[1], input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put <= 0 || written == input.size()) in.CloseWrite();
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace kolvane::cli::test
