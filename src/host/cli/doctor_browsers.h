#pragma once
#include <string>

#include "host/cli/doctor_report.h"

namespace kolvane::cli {

// Each host manifest there is, per user and below `root` system-wide; each browser installed
// below `root`, whether it can start the host, and whether the extension is in it.
void CheckBrowsers(Report& report, const std::string& root);

}  // namespace kolvane::cli
