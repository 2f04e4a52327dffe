/*
 * Builds the manifest for a browser family and checks an existing manifest's text against that
 * same builder, so the id that is written and the id that is looked for come from one place.
 */
#include "host/cli/native_host_manifest.h"

#include <algorithm>

#include "host/cli/chromium_extension.h"

namespace kolvane::cli {

nlohmann::ordered_json ManifestFor(Family family, const std::string& hostPath) {
  // Keys in a fixed order so that registering twice writes the same bytes.
  nlohmann::ordered_json m;
  m["name"] = kNativeHostName;
  m["description"] = "Kolvane chip-card component";
  m["path"] = hostPath;
  m["type"] = "stdio";
  if (family == Family::Chromium)
    m["allowed_origins"] = {"chrome-extension://" + KolvaneChromiumExtensionId() + "/"};
  else
    m["allowed_extensions"] = {kFirefoxAddonId};
  return m;
}

std::string ManifestText(Family family, const std::string& hostPath) {
  return ManifestFor(family, hostPath).dump(2) + "\n";
}

std::string ManifestProblem(Family family, const std::string& text,
                            const std::function<std::string(const std::string&)>& hostProblem) {
  // With exceptions turned off, text that does not parse gives a discarded value, which is no
  // object and so is turned away by the next check.
  auto m = nlohmann::json::parse(text, nullptr, false);
  if (!m.is_object()) return "not a JSON object";
  if (m.value("name", "") != kNativeHostName) return "its name is not kolvane.vorn";
  if (m.value("type", "") != "stdio") return "its type is not stdio";
  // A missing or non-string path becomes an empty text, which leaves it to hostProblem to say what
  // is wrong with it.
  const std::string host = m.contains("path") && m["path"].is_string() ? m["path"] : "";
  if (std::string problem = hostProblem(host); !problem.empty()) return problem;
  const auto expected = ManifestFor(family, host);
  const char* key = family == Family::Chromium ? "allowed_origins" : "allowed_extensions";
  // A missing list becomes null, which is not an array, so it is reported in the same way as a
  // list without the id.
  const auto& allowed = m.contains(key) ? m[key] : nlohmann::json();
  const std::string id = expected[key][0];
  if (!allowed.is_array() || std::find(allowed.begin(), allowed.end(), id) == allowed.end())
    return std::string(key) + " does not hold " + id;
  // Any other extension listed could start the host, and speak for any page it likes.
  for (const auto& other : allowed)
    if (other != id)
      return std::string(key) + " also lets " +
             (other.is_string() ? other.get<std::string>() : other.dump()) + " start the host";
  return "";
}

}  // namespace kolvane::cli
