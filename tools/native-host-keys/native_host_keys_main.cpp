// kolvane_native_host_keys: the registry keys and manifests by which the browsers of Windows
// find kolvane-host.exe, from kolvane.exe's own table.
//   kolvane_native_host_keys keys                     BROWSER<TAB>FAMILY<TAB>KEY<TAB>MANIFEST
//   kolvane_native_host_keys manifest FAMILY HOSTPATH the manifest of that family (chromium or
//                                                     firefox) for the host at HOSTPATH
#include <cstdio>
#include <cstring>
#include <string>

#include "host/cli/native_host_keys.h"
#include "host/cli/native_host_manifest.h"

namespace {

constexpr char kUsage[] =
    "Usage: kolvane_native_host_keys keys\n"
    "       kolvane_native_host_keys manifest chromium|firefox HOSTPATH\n\n"
    "keys: one line per browser, tab-separated: its name, its manifest family, its key (below\n"
    "HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, 64-bit view; the default value is the manifest's\n"
    "full path) and the manifest's file name (in kolvane-host.exe's folder).\n"
    "manifest: that family's manifest for the host at HOSTPATH, as kolvane.exe register writes\n"
    "it.\n";

const char* FamilyName(kolvane::cli::Family family) {
  return family == kolvane::cli::Family::Chromium ? "chromium" : "firefox";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kolvane::cli;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "keys") == 0) {
    for (const HostKey& key : HostKeys())
      std::printf("%s\t%s\t%s\t%s\n", key.browser, FamilyName(key.family), key.key, key.manifest);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "manifest") == 0) {
    for (Family family : {Family::Chromium, Family::Firefox}) {
      if (std::strcmp(argv[2], FamilyName(family)) == 0) {
        std::fputs(ManifestText(family, argv[3]).c_str(), stdout);
        return 0;
      }
    }
  }
  std::fputs(kUsage, stderr);
  return 2;
}
