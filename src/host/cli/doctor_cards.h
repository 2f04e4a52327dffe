#pragma once
// kolvane doctor's lines for the smart card service, the readers and the cards in them, through
// the PC/SC library the component binds (libpcsclite on Linux, winscard.dll on Windows).
#include "host/cli/doctor_report.h"
#include "platform/settings.h"

namespace kolvane::cli {

struct CardServiceFixes {
  const char* library;     // the fix when the library does not load
  const char* service;     // the service's name, as the lines say it
  const char* serviceFix;  // the fix when no context is established
};

inline constexpr CardServiceFixes kPcscdFixes = {
    "install libpcsclite1, or correct pcsc_library", "pcscd",
    "install pcscd and start it: systemctl start pcscd.socket"};
inline constexpr CardServiceFixes kSmartCardServiceFixes = {
    "winscard.dll is part of Windows: repair the system's files (sfc /scannow)",
    "smart card service", "start the Smart Card service (SCardSvr): sc start SCardSvr"};

void CheckCards(Report& report, const platform::Settings& settings, const CardServiceFixes& fixes);

}  // namespace kolvane::cli
