// DigestWinSCard of a 256 MiB library file against OpenSSL's SHA-1 of the same file in the
// bench's own process: what `openssl dgst -sha1` does, without a shell's and a process's start.
#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <memory>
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
  // The fixed seed gives the same bytes on each run, so figures from different runs compare the
  // same input.
  std::mt19937_64 random(1);
  // 131072 words of 8 bytes; 256 such blocks make the 256 MiB.
  std::vector<uint64_t> block(1 << 17);  // 1 MiB
  for (int i = 0; i < 256; ++i) {
    for (auto& word : block) word = random();
    if (write(fd, block.data(), block.size() * 8) != static_cast<ssize_t>(block.size() * 8))
      throw std::runtime_error("cannot write " + path);
  }
  close(fd);
  return path;
}

// SHA-1 of the file as `openssl dgst` reads it: 8 KiB reads through one digest context.
void OpenSslDigest(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  std::vector<unsigned char> buffer(8192);  // the buffer openssl dgst reads with
  bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) == 1;
  for (ssize_t got; ok && (got = read(fd, buffer.data(), buffer.size())) != 0;)
    ok = got > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) == 1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ok = ok && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
  close(fd);
  if (!ok) throw std::runtime_error("OpenSSL cannot digest " + path);
}

}  // namespace

void BenchDigest(const Plan& plan, const BenchFolder& folder) {
  const std::string file = MakeFile(folder);
  const auto env = folder.HostEnv(folder.Settings("digest", "pcsc_library = " + file + "\n"));
  Child host({kHostPath}, env);
  host.Exchange(Request(
      1, "create", "\"origin\":\"https://bank.example\",\"top_origin\":\"https://bank.example\""));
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
    OpenSslDigest(file);
    floorMs.Add(MsSince(start));
  };
  digest();
  floor();
  hostMs = Samples{};
  floorMs = Samples{};
  Interleave(plan.Rounds(8, 3), digest, floor);
  PrintRow("DigestWinSCard of 256 MiB vs OpenSSL's SHA-1 in-process", hostMs, floorMs, "ms",
           Goal::AtLeastRatio(0.95));
}

}  // namespace kolvane::bench
