#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/wipe.h"

namespace kolvane::platform {

using MasterKeyBytes = base::SecretBytes<16>;

// One bank: the key under which its pages wrap session keys, and the origins of its pages.
struct Bank {
  std::string name;    // its file's name less ".conf" (on Windows its key's name); "" for the main
                       // settings' own
  std::string source;  // the file (or registry key) it was read from
  std::optional<MasterKeyBytes> masterKey;
  std::vector<std::string> allowedOrigins;
};

// The deployment settings: the main file of `key = value` lines, and one file per bank.
struct Settings {
  std::string file;         // the main settings file consulted
  bool fileFound = false;   // false: the file does not exist and every key has its default
  std::string pcscLibrary;  // absolute path of the PC/SC library to bind and to digest
  int codePage = 950;
  // The main settings' own bank first (its master_key and allowed_origins, empty when it sets
  // none), then each bank's own, by name.
  std::vector<Bank> banks = std::vector<Bank>(1);

  const Bank& MainBank() const { return banks.front(); }
  Bank& MainBank() { return banks.front(); }
};

// Where the settings are read from: the main file and the folders of one file per bank.
struct SettingsPlaces {
  std::string file;
  std::vector<std::string> bankFolders;
};

// $KOLVANE_CONFIG, else $XDG_CONFIG_HOME/kolvane/kolvane.conf (XDG default ~/.config), else
// /etc/kolvane/kolvane.conf: the first of these that is set (the first two) or exists.
std::string SettingsPath();
// SettingsPath(), with /etc/kolvane/banks.d and $XDG_CONFIG_HOME/kolvane/banks.d; with
// $KOLVANE_CONFIG set, that one file and no folder.
SettingsPlaces SettingsLocations();

// The system's PC/SC library in the multiarch library directory, resolved to its absolute path.
std::string DefaultPcscLibrary();

// Reads the settings file, and each NAME.conf in the bank folders (which hold master_key and
// allowed_origins only). False with a message naming the file (and line) when a file, a bank
// folder, or the PC/SC library it names, cannot be trusted (see OpenTrustedFile), when it is
// unreadable, when it holds an unknown key or a malformed value, or when two banks list one
// origin. A message names the line and the kind of fault, never the line's text (the first
// fault, when there are more). Settings that cannot be used leave in `out.banks` the origins of
// the allowed_origins lines that could be read, and no master key; every other key keeps its
// default.
bool LoadSettings(Settings& out, std::string& error);
bool LoadSettingsFrom(const SettingsPlaces& places, Settings& out, std::string& error);
bool LoadSettingsFrom(const std::string& path, Settings& out, std::string& error);

// The bank that lists `origin`, or none. Banks list distinct origins (see SharedOriginFault).
const Bank* BankForOrigin(const Settings& settings, std::string_view origin);

// Empty when no origin is listed by two banks; else a message naming the origin and both.
std::string SharedOriginFault(const std::vector<Bank>& banks);

}  // namespace kolvane::platform
