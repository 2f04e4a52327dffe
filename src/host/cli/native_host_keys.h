#pragma once
// How the browsers of Windows find kolvane-host.exe: a registry key per browser whose default
// value is the full path of a manifest beside the host. The one table that kolvane.exe's
// register, unregister and doctor read, and that the installer's generator prints
// (kolvane_native_host_keys), so that the two write the same keys and files.
#include <span>
#include <string>

#include "host/cli/browsers.h"

namespace kolvane::cli {

struct HostKey {
  const char* browser;      // --browser NAME
  const char* description;  // as the cardholder knows it
  Family family;
  // Below HKEY_CURRENT_USER (per user) or HKEY_LOCAL_MACHINE (--system), in the 64-bit view.
  const char* key;
  // The manifest's file name, in the host's folder. One per family: Chrome and Edge read the
  // same one, Firefox needs its own form.
  const char* manifest;
};

std::span<const HostKey> HostKeys();

// "chrome|edge|firefox|all", for the usage texts.
std::string HostKeyChoices();

}  // namespace kolvane::cli
