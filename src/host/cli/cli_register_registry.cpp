// kolvane register / unregister on Windows: the manifests beside kolvane-host.exe and the
// browsers' registry keys that name them.
#include <algorithm>
#include <cctype>
#include <optional>

#include "host/cli/cli_support.h"
#include "host/cli/manifest_registry.h"
#include "host/cli/native_host_manifest.h"
#include "host/cli/subcommands.h"

namespace kolvane::cli {
namespace {

std::string UsageText(bool registers) {
  std::string text = std::string("Usage: kolvane ") + (registers ? "register" : "unregister") +
                     " [--browser " + HostKeyChoices() + "] [--system]" +
                     (registers ? " [--host PATH]" : "") + "\n\n";
  if (!registers)
    return text +
           "Removes the keys that 'kolvane register' with the same options wrote, the keys "
           "above\nthem it made that are left empty, and each manifest no key names any more. A "
           "key\nwhose value names no kolvane.vorn manifest stays.\n";
  text +=
      "Lets the browsers' Kolvane extension start kolvane-host.exe: writes the native messaging\n"
      "host manifests beside the host, and for each browser (all by default) the key whose\n"
      "default value is the manifest's full path, in HKEY_CURRENT_USER or, with --system (as\n"
      "an administrator), in HKEY_LOCAL_MACHINE; in the registry's 64-bit view:\n";
  // Taken from the table that Parse and the subcommands use, so a browser added there shows up
  // here as well.
  for (const HostKey& key : HostKeys()) {
    text += "  " + std::string(key.browser) + ":";
    // Lines up the keys: a name of 6 letters gets 4 spaces. The subtraction is unsigned, so a name
    // in the table may have at most 10 characters.
    text.append(10 - std::strlen(key.browser), ' ');
    text += std::string(key.key) + " -> " + key.manifest + "\n";
  }
  return text +
         "  --host PATH:  the host's full path (default: kolvane-host.exe beside this program)\n"
         "Registering again writes the same keys and files.\n";
}

struct Options {
  // Pointers into the table of HostKeys(), which therefore has to outlive the loop that collects
  // them in Parse.
  std::vector<const HostKey*> keys;
  const RegistryRoot* root = &kUserRoot;
  std::string host;
};

// True for a drive letter, colon and slash, or for two leading backslashes (a network path). C:\a
// and C:/a pass; C:a, which depends on the drive's current folder, and \a, which depends on the
// current drive, do not. The cast is there because isalpha is undefined for negative values.
bool IsFullPath(const std::string& path) {
  return (path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
          (path[2] == '\\' || path[2] == '/')) ||
         path.rfind("\\\\", 0) == 0;
}

std::optional<int> Parse(int argc, char** argv, bool takesHost, Options& out) {
  const std::string text = UsageText(takesHost);
  const char* usage = text.c_str();
  ParsedArgs args;
  std::set<std::string> values = {"--browser"};
  if (takesHost) values.insert("--host");
  if (!ParseArgs(argc, argv, 1, values, {"--system"}, args) || !args.positional.empty())
    return Usage(usage, false);
  if (args.help) return Usage(usage, true);
  auto browser = args.values.find("--browser");
  const char* name = browser == args.values.end() ? "all" : browser->second;
  for (const HostKey& key : HostKeys())
    if (std::strcmp(name, "all") == 0 || std::strcmp(name, key.browser) == 0)
      out.keys.push_back(&key);
  // A name that matches no table entry, by exact case, leaves the list empty and ends in the usage
  // message.
  if (out.keys.empty()) return Usage(usage, false);
  if (args.flags.count("--system")) out.root = &kMachineRoot;
  auto host = args.values.find("--host");
  out.host = host == args.values.end() ? DefaultHostPath() : host->second;
  // Applies to the default path as well as to a given one, since manifest paths are derived from
  // it and go into the registry.
  if (!IsFullPath(out.host)) return Usage(usage, false);
  return std::nullopt;
}

bool IsOurManifest(const std::string& path) {
  const auto text = ReadSmallFile(path);
  if (!text) return false;
  auto manifest = nlohmann::json::parse(*text, nullptr, false);
  return manifest.is_object() && manifest.value("name", "") == kNativeHostName;
}

// Whether any browser's key, per user or for the machine, still names `path`.
bool StillNamed(const std::string& path) {
  // Both roots and the whole table are searched, whatever options were given, because several keys
  // can name one file. Case is ignored, as Windows does by default in file names.
  for (const RegistryRoot* root : {&kUserRoot, &kMachineRoot})
    for (const HostKey& key : HostKeys())
      if (auto named = RegisteredManifest(*root, key);
          named && _stricmp(named->c_str(), path.c_str()) == 0)
        return true;
  return false;
}

std::string KeyName(const Options& options, const HostKey& key) {
  return std::string(options.root->name) + "\\" + key.key;
}

}  // namespace

int RunRegister(int argc, char** argv) {
  Options options;
  if (auto status = Parse(argc, argv, true, options)) return *status;
  if (!IsFile(options.host))
    std::fprintf(stderr, "kolvane register: warning: %s is not a file here\n",
                 options.host.c_str());
  int status = 0;
  std::vector<std::string> written;
  for (const HostKey* key : options.keys) {
    // Browsers can share a manifest, so the paths written in this run are remembered and a shared
    // file is written once.
    const std::string manifest = ManifestPathFor(*key, options.host);
    std::string error;
    const bool wroteBefore = std::find(written.begin(), written.end(), manifest) != written.end();
    // The file comes before the key, so that a key is not set to a manifest that could not be
    // written. A failure skips just this browser.
    if (!wroteBefore &&
        !WriteFileAtomically(manifest, ManifestText(key->family, options.host), error)) {
      std::fprintf(stderr, "kolvane register: %s: %s; nothing written for %s\n", manifest.c_str(),
                   error.c_str(), key->browser);
      status = 1;
      continue;
    }
    written.push_back(manifest);
    // When the key fails, the manifest stays: another browser's key may name it.
    if (!WriteHostKey(*options.root, *key, manifest, error)) {
      std::fprintf(stderr, "kolvane register: %s: %s\n", KeyName(options, *key).c_str(),
                   error.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: wrote %s = %s\n", key->browser, KeyName(options, *key).c_str(),
                manifest.c_str());
  }
  return status;
}

// Works in two passes: first the chosen keys are removed, then the manifests they named, where
// nothing needs them any longer. A browser that is not registered is no failure.
int RunUnregister(int argc, char** argv) {
  Options options;
  if (auto status = Parse(argc, argv, false, options)) return *status;
  int status = 0;
  // Holds the paths of removed keys and may list one twice; the second time the file is gone
  // already and nothing is printed.
  std::vector<std::string> manifests;
  for (const HostKey* key : options.keys) {
    const std::string name = KeyName(options, *key);
    const auto manifest = RegisteredManifest(*options.root, *key);
    if (!manifest) {
      std::printf("%s: not registered (%s)\n", key->browser, name.c_str());
      continue;
    }
    // Only a key that names a file of our manifest's name: another program's value stays.
    const size_t slash = manifest->find_last_of("\\/");
    // The part after the last slash of either kind: C:\K\a.json gives a.json, and a value without
    // a slash is taken whole.
    const std::string file = slash == std::string::npos ? *manifest : manifest->substr(slash + 1);
    if (_stricmp(file.c_str(), key->manifest) != 0) {
      std::fprintf(stderr, "kolvane unregister: %s names %s, no %s manifest: left in place\n",
                   name.c_str(), manifest->c_str(), kNativeHostName);
      status = 1;
      continue;
    }
    std::string error;
    // A key that could not be deleted keeps its manifest out of the second pass.
    if (!DeleteHostKey(*options.root, *key, error)) {
      std::fprintf(stderr, "kolvane unregister: %s: %s\n", name.c_str(), error.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: removed %s\n", key->browser, name.c_str());
    manifests.push_back(*manifest);
  }
  // Has to wait until the loop above is done: with two chosen browsers sharing a manifest,
  // StillNamed would otherwise find the second one's key and keep the file.
  for (const std::string& manifest : manifests) {
    // The first pass compared just the file's name, so its content is checked before it is
    // deleted.
    if (StillNamed(manifest) || !IsOurManifest(manifest)) continue;
    if (DeleteFileW(Wide(manifest).c_str())) std::printf("removed %s\n", manifest.c_str());
  }
  return status;
}

}  // namespace kolvane::cli
