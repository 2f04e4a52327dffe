/*
 * Judges one bank's settings by two rules: a master key must be present, and there must be at
 * least one origin, each of them https or a local http address. Names and fixes come from the
 * caller's SettingNames, so the logic does not depend on where the settings are kept.
 */
#include "host/cli/doctor_settings.h"

#include <cctype>
#include <string>

namespace kolvane::cli {
namespace {

// Local development pages may use http; every other origin must be https.
bool SoundOrigin(const std::string& origin) {
  auto lower = origin;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("https://", 0) == 0) return true;
  for (const char* host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    const std::string prefix = host;
    if (lower.rfind(prefix, 0) == 0 &&
        (lower.size() == prefix.size() || lower[prefix.size()] == ':'))
      return true;
  }
  return false;
}

}  // namespace

// The bank's name goes in front of each item, so several banks stay apart in the report; a bank
// without a name gets the bare items.
void CheckBank(Report& report, const platform::Bank& bank, const SettingNames& names) {
  const std::string prefix = bank.name.empty() ? "" : "bank " + bank.name + " ";
  if (bank.masterKey)
    report.Item(Verdict::Ok, prefix + "master key", "present");
  else
    report.Item(Verdict::Fail, prefix + "master key",
                "no " + std::string(names.masterKey) + " in " + bank.source, names.masterKeyFix);
  if (bank.allowedOrigins.empty()) {
    report.Item(Verdict::Fail, prefix + "origins",
                "no " + std::string(names.allowedOrigins) + " in " + bank.source,
                names.allowedOriginsFix);
  }
  for (const auto& origin : bank.allowedOrigins) {
    if (SoundOrigin(origin))
      report.Item(Verdict::Ok, prefix + "origin", origin);
    else
      report.Item(Verdict::Fail, prefix + "origin",
                  origin + " is neither https nor a local http address",
                  "list the bank's https origin; the extension never lets such a page reach "
                  "the component");
  }
}

}  // namespace kolvane::cli
