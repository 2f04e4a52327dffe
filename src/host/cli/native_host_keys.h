#pragma once
// How the browsers of Windows find kolvane-host.exe: a registry key per browser whose default
// value is the full path of a manifest beside the host. The one table that kolvane.exe's
// register, unregister and doctor read, and that the installer's generator prints
// (kolvane_native_host_keys), so that the two write the same keys and files.
#include <span>
#include <string>

#include "host/cli/browsers.h"

namespace kolvane::cli {

// A browser (its --browser name, and its name as the cardholder knows it), its key below
// HKEY_CURRENT_USER (per user) or HKEY_LOCAL_MACHINE (--system), in the 64-bit view, and the
// file name of its manifest in the host's folder: one per family, for Chrome and Edge read the
// same one and Firefox needs its own form.
struct HostKey {
  const char* browser;
  const char* description;
  Family family;
  const char* key;
  const char* manifest;
};

std::span<const HostKey> HostKeys();

// "chrome|edge|firefox|all", for the usage texts.
std::string HostKeyChoices();

}  // namespace kolvane::cli
