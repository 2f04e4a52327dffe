#pragma once
// kolvane doctor's lines for one bank of the settings: its master key and its origins. The same
// checks on both systems; only the settings' names and where they are set differ.
#include "host/cli/doctor_report.h"
#include "platform/settings.h"

namespace kolvane::cli {

struct SettingNames {
  const char* masterKey;  // as the settings spell it
  const char* masterKeyFix;
  const char* allowedOrigins;
  const char* allowedOriginsFix;
};

// The settings file's keys (Linux).
inline constexpr SettingNames kFileSettingNames = {
    "master_key", "add 'master_key = ' with the 32 hex digits your bank gives you",
    "allowed_origins", "add 'allowed_origins = https://your-bank.example'"};
// The registry values (Windows), in HKEY_LOCAL_MACHINE\SOFTWARE\Kolvane or Banks\NAME below it.
inline constexpr SettingNames kRegistrySettingNames = {
    "MasterKey", "set the REG_SZ value MasterKey to the 32 hex digits your bank gives you",
    "AllowedOrigins", "set the REG_SZ value AllowedOrigins to https://your-bank.example"};

// One bank's key and origins, each fault naming where it is set.
void CheckBank(Report& report, const platform::Bank& bank, const SettingNames& names);

}  // namespace kolvane::cli
