/*
 * Derives the extension's id from a public key and remembers it for the process. An id from a key
 * file is kept in g_given and wins over the others, so UseExtensionKeyFile has to run before the
 * id is asked for.
 */
#include "host/cli/chromium_extension.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/cli/extension_key.h"
#include "host/cli/native_host_manifest.h"
#include "platform/dynamic_library.h"

namespace kolvane::cli {
namespace {

std::optional<std::string> g_given;

std::string InstalledExtensionId() {
  std::ifstream in(platform::ExecutableDirectory() +
                   "/../../share/kolvane/extension/manifest.json");
  if (!in) return "";
  // With exceptions off, broken JSON gives a discarded value, which is no object and so ends as
  // the empty answer below.
  auto manifest = nlohmann::json::parse(in, nullptr, false);
  if (!manifest.is_object() || !manifest.contains("key") || !manifest["key"].is_string()) return "";
  const PublicKeyDer key = PublicKeyOfManifestKey(manifest["key"].get<std::string>());
  return key.empty() ? "" : ChromiumExtensionId(key);
}

}  // namespace

bool UseExtensionKeyFile(const std::string& path, std::string& why) {
  const PublicKeyDer key = PublicKeyOfPemFile(path, why);
  if (key.empty()) return false;
  g_given = ChromiumExtensionId(key);
  return true;
}

std::string KolvaneChromiumExtensionId() {
  if (g_given) return *g_given;
  // Read once; an empty result is kept too.
  static const std::string installed = InstalledExtensionId();
  return installed.empty() ? kChromiumExtensionId : installed;
}

}  // namespace kolvane::cli
