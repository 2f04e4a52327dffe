#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/wipe.h"

namespace kolvane::platform {

using MasterKeyBytes = base::SecretBytes<16>;

// The deployment settings, read from one file of `key = value` lines.
struct Settings {
  std::string file;        // the settings file consulted
  bool fileFound = false;  // false: the file does not exist and every key has its default
  std::optional<MasterKeyBytes> masterKey;
  std::string pcscLibrary;  // absolute path of the PC/SC library to bind and to digest
  int codePage = 950;
  std::vector<std::string> allowedOrigins;
};

// $KOLVANE_CONFIG, else $XDG_CONFIG_HOME/kolvane/kolvane.conf (XDG default ~/.config), else
// /etc/kolvane/kolvane.conf: the first of these that is set (the first two) or exists.
std::string SettingsPath();

// The system's PC/SC library in the multiarch library directory, resolved to its absolute path.
std::string DefaultPcscLibrary();

// Reads the settings file. False with a message naming the file (and line) when the file, or the
// PC/SC library it names, cannot be trusted (see OpenTrustedFile), when it is unreadable, or
// when it holds an unknown key or a malformed value. A message names the line and the kind of
// fault, never the line's text (the first fault, when there are more). A file that was read but
// has a faulty line leaves in `out.allowedOrigins` the origins of its allowed_origins lines that
// could be read; every other key keeps its default.
bool LoadSettings(Settings& out, std::string& error);
bool LoadSettingsFrom(const std::string& path, Settings& out, std::string& error);

}  // namespace kolvane::platform
