#include "platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "base/hex.h"
#include "platform/code_page.h"
#include "platform/origin.h"
#include "platform/posix/idna.h"
#include "platform/posix/trusted_file.h"
#include "platform/text_scan.h"

#ifndef KOLVANE_MULTIARCH
#define KOLVANE_MULTIARCH "x86_64-linux-gnu"
#endif

namespace kolvane::platform {
namespace {

// Far above what four keys need; a bound keeps a wrong path (a log, an image) from being read.
constexpr size_t kMaxSettingsSize = 64 * 1024;

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The origin with its host in the ASCII form that browsers report, so that a name listed in
// Unicode matches too. An IPv6 address (bracketed) is ASCII already.
std::optional<std::string> WithAsciiHost(const std::string& origin, std::string& why) {
  const size_t hostStart = origin.find("://") + 3;
  const size_t hostEnd = origin[hostStart] == '['
                             ? origin.find(']', hostStart) + 1
                             : std::min(origin.find(':', hostStart), origin.size());
  auto host = HostToAscii(std::string_view(origin).substr(hostStart, hostEnd - hostStart), why);
  if (!host) return std::nullopt;
  return origin.substr(0, hostStart) + *host + origin.substr(hostEnd);
}

}  // namespace

std::string SettingsPath() {
  if (const char* explicitPath = std::getenv("KOLVANE_CONFIG"); explicitPath && *explicitPath)
    return explicitPath;
  std::string xdg;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
    xdg = std::string(x) + "/kolvane/kolvane.conf";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    xdg = std::string(home) + "/.config/kolvane/kolvane.conf";
  }
  if (!xdg.empty() && FileExists(xdg)) return xdg;
  return "/etc/kolvane/kolvane.conf";
}

std::string DefaultPcscLibrary() {
  std::string path = "/usr/lib/" KOLVANE_MULTIARCH "/libpcsclite.so.1";
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;
}

bool LoadSettingsFrom(const std::string& path, Settings& out, std::string& error) {
  out = Settings{};
  out.file = path;
  out.pcscLibrary = DefaultPcscLibrary();

  TrustedFile file = OpenTrustedFile(path);
  if (file.outcome == TrustedFile::Outcome::Missing) return true;  // every key keeps its default
  out.fileFound = true;
  if (file.outcome == TrustedFile::Outcome::Refused) {
    error = file.reason;
    return false;
  }
  // The whole file, in one buffer of ours that is wiped: it may hold the master key. Sized
  // for the file as it stands, one byte more showing a file that grew while it was read.
  struct stat status {};
  const size_t expected = fstat(file.fd.Get(), &status) == 0 && status.st_size >= 0
                              ? std::min(static_cast<size_t>(status.st_size), kMaxSettingsSize)
                              : kMaxSettingsSize;
  std::vector<char> text(expected + 1);
  struct WipeOnExit {
    std::vector<char>& text;
    ~WipeOnExit() { base::Wipe(text.data(), text.size()); }
  } wipeOnExit{text};
  size_t size = 0;
  while (size < text.size()) {
    ssize_t n = read(file.fd.Get(), text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": cannot be read";
      return false;
    }
    if (n == 0) break;
    size += static_cast<size_t>(n);
  }
  if (size > kMaxSettingsSize) {
    error = path + ": refused: larger than 64 KiB";
    return false;
  }
  if (size > expected) {
    error = path + ": cannot be read: it changed while it was read";
    return false;
  }
  // Values go to `parsed` and reach `out` only when the whole file is good. A message names the
  // line and the kind of fault, never the line's text: a misplaced character can make a value
  // (the master key) look like a key or a word. Every line is read, so that the origins of the
  // allowed_origins lines that could be read are known even when another line is at fault.
  Settings parsed = out;
  // The fault of one line, if any; nothing of a faulty line reaches `parsed`.
  auto readLine = [&parsed](std::string_view key, std::string_view value) -> std::string {
    if (key == "master_key") {
      MasterKeyBytes key16;
      if (value.size() != 2 * key16.size() || !base::HexToBytes(value, key16.data(), key16.size()))
        return "master_key must be 32 hexadecimal digits";
      parsed.masterKey = key16;
    } else if (key == "pcsc_library") {
      if (value.empty() || value.front() != '/') return "pcsc_library must be an absolute path";
      // A library that is not there yet fails when it is loaded; one that is there must be
      // one that may be run.
      TrustedFile library = OpenTrustedFile(std::string(value));
      if (library.outcome == TrustedFile::Outcome::Refused) return "pcsc_library " + library.reason;
      parsed.pcscLibrary = value;
    } else if (key == "code_page") {
      std::string number(value);
      char* end = nullptr;
      long n = std::strtol(number.c_str(), &end, 10);
      if (number.empty() || *end != '\0' || n <= 0 || n > 65535)
        return "code_page must be a code page number such as 950";
      if (!MakeCodePage(static_cast<int>(n))) return "code_page names an unsupported code page";
      parsed.codePage = static_cast<int>(n);
    } else if (key == "allowed_origins") {
      std::istringstream words{std::string(value)};
      std::vector<std::string> origins;
      std::string origin;
      for (int word = 1; words >> origin; ++word) {
        if (!IsOrigin(origin))
          return "allowed_origins: word " + std::to_string(word) +
                 " is not an origin (scheme://host[:port])";
        std::string why;
        auto compared = WithAsciiHost(origin, why);
        if (!compared) return "allowed_origins: word " + std::to_string(word) + ": " + why;
        origins.push_back(*compared);
      }
      parsed.allowedOrigins.insert(parsed.allowedOrigins.end(), origins.begin(), origins.end());
    } else {
      return "unknown key";
    }
    return {};
  };
  std::string firstFault;
  int lineNo = 0;
  std::string_view rest(text.data(), size);
  while (!rest.empty()) {
    ++lineNo;
    const size_t lineEnd = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, lineEnd);
    rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
    // Views into `text` only: no copy of a secret is left behind unwiped.
    std::string_view content = TrimWhiteSpace(line.substr(0, line.find('#')), nullptr);
    if (content.empty()) continue;
    auto eq = content.find('=');
    std::string fault = eq == std::string_view::npos
                            ? "expected 'key = value'"
                            : readLine(TrimWhiteSpace(content.substr(0, eq), nullptr),
                                       TrimWhiteSpace(content.substr(eq + 1), nullptr));
    if (!fault.empty() && firstFault.empty())
      firstFault = path + ":" + std::to_string(lineNo) + ": " + fault;
  }
  if (!firstFault.empty()) {
    error = std::move(firstFault);
    // Only the origins that a readable line lists: the host tells those pages, and no other,
    // that the settings cannot be used.
    out.allowedOrigins = std::move(parsed.allowedOrigins);
    return false;
  }
  out = std::move(parsed);
  return true;
}

bool LoadSettings(Settings& out, std::string& error) {
  return LoadSettingsFrom(SettingsPath(), out, error);
}

}  // namespace kolvane::platform
