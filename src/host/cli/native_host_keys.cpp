/*
 * Holds the fixed table of browser registry keys and builds the usage text from it, so a row added
 * here also appears among the choices.
 */
#include "host/cli/native_host_keys.h"

namespace kolvane::cli {

std::span<const HostKey> HostKeys() {
  static const HostKey kKeys[] = {
      {"chrome", "Google Chrome", Family::Chromium,
       "Software\\Google\\Chrome\\NativeMessagingHosts\\kolvane.vorn", "kolvane.vorn.json"},
      {"edge", "Microsoft Edge", Family::Chromium,
       "Software\\Microsoft\\Edge\\NativeMessagingHosts\\kolvane.vorn", "kolvane.vorn.json"},
      {"firefox", "Firefox", Family::Firefox,
       "Software\\Mozilla\\NativeMessagingHosts\\kolvane.vorn", "kolvane.vorn.firefox.json"},
  };
  return kKeys;
}

std::string HostKeyChoices() {
  std::string choices;
  // Each name brings its own trailing bar, so "all" can follow directly.
  for (const HostKey& key : HostKeys()) choices += std::string(key.browser) + "|";
  return choices + "all";
}

}  // namespace kolvane::cli
