/*
 * Tells for Chromium and Firefox whether the package's files will make the browser install the
 * extension. Each check needs two things: a JSON file that announces the extension, and the packed
 * extension itself in readable form. If either is missing, the result carries the manual ways to
 * load it instead.
 */
#include "host/cli/extension_install.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "host/cli/chromium_extension.h"
#include "host/cli/manifest_files.h"

namespace kolvane::cli {
namespace {

constexpr char kFirefoxDistribution[] = "/usr/lib/firefox-esr/distribution";

// A missing file gives null and malformed text gives a discarded value, as exceptions are turned
// off. Neither is an object, so callers handle both with one is_object test.
nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nullptr;
  return nlohmann::json::parse(in, nullptr, false);
}

ExtensionInstall Chromium(const std::string& root) {
  // The extension's id is the name of the file, so a package made with another key is not found
  // here.
  const std::string file = "/usr/lib/chromium/extensions/" + KolvaneChromiumExtensionId() + ".json";
  const nlohmann::json entry = ReadJson(root + file);
  const std::string crx = entry.is_object() ? entry.value("external_crx", "") : "";
  // The path in external_crx is written for the installed system, so `root` goes in front for the
  // test but stays out of the text shown.
  if (!crx.empty() && access((root + crx).c_str(), R_OK) == 0)
    return {"chromium", true, "installed at its next start from " + crx + " (" + file + ")", ""};
  return {"chromium", false,
          file + " is not there: this package was made without the extension's signing key",
          "in chrome://extensions turn on Developer mode, press \"Load unpacked\" and choose "
          "/usr/share/kolvane/extension; or install your bank's Kolvane package, which holds the "
          "packed extension"};
}

ExtensionInstall Firefox(const std::string& root) {
  const std::string policies = std::string(kFirefoxDistribution) + "/policies.json";
  const std::string xpi =
      std::string(kFirefoxDistribution) + "/extensions/" + kFirefoxAddonId + ".xpi";
  const nlohmann::json p = ReadJson(root + policies);
  // Each step guards the next: operator[] on a const JSON value must not be given a key that is
  // absent. The last contains needs no is_object before it, because it is false for a value that
  // is no object.
  const bool listed = p.is_object() && p.contains("policies") && p["policies"].is_object() &&
                      p["policies"].contains("ExtensionSettings") &&
                      p["policies"]["ExtensionSettings"].contains(kFirefoxAddonId);
  if (listed && access((root + xpi).c_str(), R_OK) == 0)
    return {"firefox", true, "installed in every profile from " + xpi + " (" + policies + ")", ""};
  return {"firefox", false,
          "no signed add-on with this package: Firefox installs only add-ons Mozilla signed",
          "ask your bank for its signed Kolvane add-on (or its Kolvane package that holds it); "
          "until then about:debugging, This Firefox, \"Load Temporary Add-on\", "
          "/usr/share/kolvane/extension/manifest.json (gone when Firefox closes), or in Firefox "
          "ESR set xpinstall.signatures.required to false in about:config and install "
          "/usr/share/kolvane/kolvane-unsigned.xpi from about:addons"};
}

}  // namespace

// One entry for each of the two, Chromium first, whether or not the browser itself is there.
std::vector<ExtensionInstall> PackagedExtensions(const std::string& root) {
  return {Chromium(root), Firefox(root)};
}

}  // namespace kolvane::cli
