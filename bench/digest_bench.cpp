// DigestWinSCard of a 256 MiB library file against `openssl dgst -sha1` of the same file.
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench_setup.h"
#include "child.h"
#include "table.h"

namespace kolvane::bench {
namespace {

std::string MakeFile(const BenchFolder& folder) {
  const std::string path = folder.Path() + "/libbig.so";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::mt19937_64 random(1);
  std::vector<uint64_t> block(1 << 17);  // 1 MiB
  for (int i = 0; i < 256; ++i) {
    for (auto& word : block) word = random();
    if (write(fd, block.data(), block.size() * 8) != static_cast<ssize_t>(block.size() * 8))
      throw std::runtime_error("cannot write " + path);
  }
  close(fd);
  return path;
}

}  // namespace

void BenchDigest(const Plan& plan, const BenchFolder& folder) {
  const std::string file = MakeFile(folder);
  const auto env = folder.HostEnv(folder.Settings("digest", "pcsc_library = " + file + "\n"));
  Child host({kHostPath}, env);
  host.Exchange(Request(
      1, "create", "\"origin\":\"https://bank.example\",\"top_origin\":\"https://bank.example\""));
  const std::string openssl = "openssl dgst -sha1 '" + file + "' >/dev/null";
  int id = 1;
  Samples hostMs, floorMs;
  auto digest = [&] {
    const auto start = Clock::now();
    auto reply = nlohmann::json::parse(
        host.Exchange(Request(++id, "DigestWinSCard", "\"object\":1,\"args\":[]")));
    hostMs.Add(MsSince(start));
    if (reply.value("value", false) != true) throw std::runtime_error("digest: " + reply.dump());
  };
  auto floor = [&] {
    const auto start = Clock::now();
    if (std::system(openssl.c_str()) != 0) throw std::runtime_error("openssl dgst failed");
    floorMs.Add(MsSince(start));
  };
  digest();
  floor();
  hostMs = Samples{};
  floorMs = Samples{};
  Interleave(plan.Rounds(8, 3), digest, floor);
  PrintRow("DigestWinSCard of 256 MiB vs openssl dgst -sha1", hostMs, floorMs, "ms", "~1 x floor");
}

}  // namespace kolvane::bench
