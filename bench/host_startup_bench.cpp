// Start-up of a host to its first reply, and its memory before any dialog, for kolvane-host and
// for a minimal C host. A browser starts one host per page object, so both matter.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
};

// Returns as soon as the process is forked; a path that cannot be executed shows up later, when
// Exchange gets no reply.
Child Start(const char* path) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::abort();
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    // The child must drop its copy of the write end, or its input would stay open after Stop
    // closes the parent's end.
    close(toChild[1]);
    close(fromChild[0]);
    execl(path, path, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  c.in = toChild[1];
  c.out = fromChild[0];
  return c;
}

// Sends one frame and reads one back, discarding the text: what counts is that a full reply came.
// False means a failed write, a closed pipe or a short length prefix.
bool Exchange(const Child& c, const std::string& body) {
  auto n = static_cast<uint32_t>(body.size());
  std::string frame(reinterpret_cast<const char*>(&n), 4);
  frame += body;
  if (write(c.in, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
  uint32_t len = 0;
  if (read(c.out, &len, 4) != 4) return false;
  std::string reply(len, '\0');
  size_t got = 0;
  // A pipe may deliver the body in pieces, so reading goes on until the announced length is
  // reached.
  while (got < len) {
    ssize_t r = read(c.out, reply.data() + got, len - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  // No VmRSS line was found, for instance because the process has already exited.
  return -1;
}

void Stop(Child& c) {
  // Closing the input lets the host end by itself; waitpid then blocks until it has.
  close(c.in);
  close(c.out);
  waitpid(c.pid, nullptr, 0);
}

void FirstReply(benchmark::State& state, const char* path) {
  const std::string create =
      R"({"id":1,"call":"create","origin":"https://bank.example"})";
  long rss = 0;
  for (auto _ : state) {
    Child c = Start(path);
    if (!Exchange(c, create)) state.SkipWithError("no reply");
    // Reading the memory and stopping the host are kept out of the time, which covers fork to
    // first reply. The memory must be read while the host still lives.
    state.PauseTiming();
    rss = RssKb(c.pid);
    Stop(c);
    state.ResumeTiming();
  }
  // The counter holds the last iteration's value, not an average.
  state.counters["rss_kb"] = static_cast<double>(rss);
}

void BM_KolvaneHost(benchmark::State& state) { FirstReply(state, KOLVANE_HOST_PATH); }
void BM_MinimalHost(benchmark::State& state) { FirstReply(state, KOLVANE_MINIMAL_HOST_PATH); }

// Real time, because the work happens in another process and the bench's own CPU time would miss
// it.
BENCHMARK(BM_KolvaneHost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MinimalHost)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
