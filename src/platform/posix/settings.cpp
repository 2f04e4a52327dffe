#include "platform/settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/posix/settings_file.h"
#include "platform/posix/trusted_file.h"

#ifndef KOLVANE_MULTIARCH
#define KOLVANE_MULTIARCH "x86_64-linux-gnu"
#endif

namespace kolvane::platform {
namespace {

constexpr char kBankSuffix[] = ".conf";
// Far above the banks one cardholder uses; a bound keeps a wrong folder from being read whole.
constexpr size_t kMaxBanksPerFolder = 64;

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// $XDG_CONFIG_HOME/kolvane (XDG default ~/.config/kolvane), or "" without either.
std::string UserFolder() {
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    return std::string(x) + "/kolvane";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/kolvane";
  return {};
}

// A bank's name as its package and its messages spell it.
bool IsBankName(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+' ||
           c == '_';
  });
}

// The names of the folder's NAME.conf files, sorted. Other names (a package manager's
// NAME.conf.dpkg-old, an editor's backup, a hidden file) are not the bank's settings.
bool BankFileNames(const std::string& folder, std::vector<std::string>& names, std::string& error) {
  TrustedFile trusted = OpenTrustedFolder(folder, LinksOnTheWay::Follow, MissingFolders::Missing);
  if (trusted.outcome == TrustedFile::Outcome::Missing) return true;
  if (trusted.outcome == TrustedFile::Outcome::Refused) {
    error = trusted.reason;
    return false;
  }
  const int fd = openat(trusted.fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    if (fd >= 0) close(fd);
    error = folder + ": cannot be read";
    return false;
  }
  const size_t suffix = sizeof(kBankSuffix) - 1;
  bool good = true;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.front() == '.' || name.size() <= suffix ||
        name.substr(name.size() - suffix) != kBankSuffix)
      continue;
    if (!IsBankName(name.substr(0, name.size() - suffix))) {
      error = folder + "/" + std::string(name) +
              ": a bank's name is at most 64 of a-z 0-9 - . + _ (as its package's name)";
      good = false;
      break;
    }
    if (names.size() == kMaxBanksPerFolder) {
      error = folder + ": refused: more than " + std::to_string(kMaxBanksPerFolder) + " banks";
      good = false;
      break;
    }
    names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return good;
}

}  // namespace

std::string SettingsPath() {
  if (const char* explicitPath = std::getenv("KOLVANE_CONFIG"); explicitPath && *explicitPath)
    return explicitPath;
  const std::string user = UserFolder();
  if (!user.empty() && FileExists(user + "/kolvane.conf")) return user + "/kolvane.conf";
  return "/etc/kolvane/kolvane.conf";
}

SettingsPlaces SettingsLocations() {
  SettingsPlaces places;
  places.file = SettingsPath();
  if (const char* explicitPath = std::getenv("KOLVANE_CONFIG"); explicitPath && *explicitPath)
    return places;
  places.bankFolders.push_back("/etc/kolvane/banks.d");
  if (const std::string user = UserFolder(); !user.empty())
    places.bankFolders.push_back(user + "/banks.d");
  return places;
}

std::string DefaultPcscLibrary() {
  std::string path = "/usr/lib/" KOLVANE_MULTIARCH "/libpcsclite.so.1";
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;
}

bool LoadSettingsFrom(const SettingsPlaces& places, Settings& out, std::string& error) {
  out = Settings{};
  out.file = places.file;
  out.pcscLibrary = DefaultPcscLibrary();
  Settings parsed = out;
  // Every file is read past a fault, so that the origins of every readable allowed_origins line
  // are known: the host tells those pages, and no other, that the settings cannot be used.
  std::string firstFault;
  auto note = [&firstFault](std::string& fault) {
    if (firstFault.empty()) firstFault = std::move(fault);
    fault.clear();
  };
  std::string fault;
  Bank main;
  main.source = places.file;
  const SettingsFileRead read = ReadSettingsFile(places.file, &parsed, main, fault);
  note(fault);
  parsed.fileFound = read != SettingsFileRead::Missing;
  parsed.MainBank() = std::move(main);
  for (const std::string& folder : places.bankFolders) {
    std::vector<std::string> names;
    if (!BankFileNames(folder, names, fault)) note(fault);
    for (const std::string& name : names) {
      Bank bank;
      bank.name = name.substr(0, name.size() - (sizeof(kBankSuffix) - 1));
      bank.source = folder + "/" + name;
      const SettingsFileRead bankRead = ReadSettingsFile(bank.source, nullptr, bank, fault);
      note(fault);
      // One removed since the folder was listed is no bank any more.
      if (bankRead != SettingsFileRead::Missing) parsed.banks.push_back(std::move(bank));
    }
  }
  if (firstFault.empty()) firstFault = SharedOriginFault(parsed.banks);
  if (!firstFault.empty()) {
    error = std::move(firstFault);
    out.fileFound = parsed.fileFound;
    out.banks = std::move(parsed.banks);
    for (Bank& bank : out.banks) bank.masterKey.reset();
    return false;
  }
  out = std::move(parsed);
  return true;
}

bool LoadSettingsFrom(const std::string& path, Settings& out, std::string& error) {
  SettingsPlaces places;
  places.file = path;
  return LoadSettingsFrom(places, out, error);
}

bool LoadSettings(Settings& out, std::string& error) {
  return LoadSettingsFrom(SettingsLocations(), out, error);
}

}  // namespace kolvane::platform
