#pragma once
#include <string>

#include "platform/settings.h"

namespace kolvane::platform {

enum class SettingsFileRead { Read, Missing, Failed };

// Reads one settings file into `bank` and, for the main file (`common` given), the keys shared
// by every bank into `common`; a bank's own file (no `common`) holds master_key and
// allowed_origins only. Nothing is changed unless the whole file is good. Failed: `error` names
// the file, the line and the kind of fault (the first), never the line's text; `bank` then
// holds the origins of the allowed_origins lines that could be read.
SettingsFileRead ReadSettingsFile(const std::string& path, Settings* common, Bank& bank,
                                  std::string& error);

}  // namespace kolvane::platform
