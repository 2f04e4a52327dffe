// kolvane register / unregister: the browsers' native messaging host manifests for kolvane-host.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/cli/cli_support.h"
#include "host/cli/native_host_manifest.h"
#include "host/cli/subcommands.h"

namespace kolvane::cli {
namespace {

constexpr char kRegisterUsage[] =
    "Usage: kolvane register [--browser chromium|firefox|all] [--system] [--host PATH] "
    "[--root DIR]\n\n"
    "Lets the browsers' Kolvane extension start kolvane-host: writes the native messaging host\n"
    "manifest 'kolvane.vorn.json' for each browser (all by default).\n"
    "  per user:     $XDG_CONFIG_HOME/chromium/NativeMessagingHosts/ (XDG default ~/.config)\n"
    "                ~/.mozilla/native-messaging-hosts/\n"
    "  --system:     /etc/chromium/native-messaging-hosts/\n"
    "                /usr/lib/mozilla/native-messaging-hosts/\n"
    "  --host PATH:  the host's absolute path (default: kolvane-host beside this program)\n"
    "  --root DIR:   write below DIR instead of / (for packaging)\n"
    "Registering again writes the same files.\n";

constexpr char kUnregisterUsage[] =
    "Usage: kolvane unregister [--browser chromium|firefox|all] [--system] [--root DIR]\n\n"
    "Removes the manifests that 'kolvane register' with the same options wrote, and nothing\n"
    "else: a file of that name that is not a kolvane.vorn manifest stays. Folders stay.\n";

// What both commands work from once Parse has returned 0. An empty root stands for no --root
// option.
struct Options {
  std::vector<Browser> browsers;
  bool system = false;
  std::string root;
  std::string host;
};

// 0 when parsed; otherwise the exit status of the usage message.
int Parse(int argc, char** argv, const char* usage, bool takesHost, Options& out) {
  ParsedArgs args;
  // Only register passes --host to the parser as an option that takes a value.
  std::set<std::string> values = {"--browser", "--root"};
  if (takesHost) values.insert("--host");
  if (!ParseArgs(argc, argv, 1, values, {"--system"}, args) || !args.positional.empty())
    return Usage(usage, false);
  if (args.help) return Usage(usage, true);
  // An absent option is passed as null, which keeps it distinct from an empty value.
  auto browser = args.values.find("--browser");
  if (!ParseBrowsers(browser == args.values.end() ? nullptr : browser->second, out.browsers))
    return Usage(usage, false);
  out.system = args.flags.count("--system") > 0;
  if (auto root = args.values.find("--root"); root != args.values.end()) {
    out.root = root->second;
    // The root must be absolute. Trailing slashes are then removed, so /pkg// becomes /pkg, but a
    // lone slash is kept.
    if (out.root.empty() || out.root[0] != '/') return Usage(usage, false);
    while (out.root.size() > 1 && out.root.back() == '/') out.root.pop_back();
  }
  if (auto host = args.values.find("--host"); host != args.values.end()) {
    out.host = host->second;
    // Browsers on Linux require an absolute path in the manifest, so a relative one is refused
    // here.
    if (out.host.empty() || out.host[0] != '/') return Usage(usage, false);
  } else {
    out.host = DefaultHostPath();
  }
  return 0;
}

// Writes the file whole or not at all: a browser never reads half a manifest.
bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::error_code ec;
  // The return value is false also when the folders already exist, so success is judged by the
  // error code alone.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // The temporary file lies in the target's own folder, hence on the same file system, where
  // rename replaces the old manifest in one step.
  const std::string temporary = path + ".new";
  {
    // The enclosing block closes the stream before the file is given its mode and its final name.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered text may fail to reach the file only at this point, for instance on a full disk, so
    // the result of the flush is what counts.
    if (!out.flush()) {
      error = "cannot write " + temporary;
      return false;
    }
  }
  // The mode is set before the rename, so the manifest appears under its final name already
  // readable by everyone, whatever the umask.
  if (chmod(temporary.c_str(), 0644) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    // The error text is taken before unlink, which may change errno.
    error = std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// An unreadable file or malformed JSON counts as foreign. The object test must come first, because
// value throws on other JSON types.
bool IsOurManifest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto manifest = nlohmann::json::parse(text.str(), nullptr, false);
  return manifest.is_object() && manifest.value("name", "") == kNativeHostName;
}

}  // namespace

int RunRegister(int argc, char** argv) {
  Options options;
  // Parse returns the exit status itself, so any value but 0 ends the command after the usage
  // text.
  if (int status = Parse(argc, argv, kRegisterUsage, true, options)) return status;
  // Only a warning, because when packaging with --root the host may not be installed at that path
  // yet.
  if (access(options.host.c_str(), X_OK) != 0)
    std::fprintf(stderr, "kolvane register: warning: %s is not an executable file here\n",
                 options.host.c_str());
  int status = 0;
  // A failure for one browser does not stop the others; the status stays 1 once set.
  for (Browser browser : options.browsers) {
    const std::string path = PlaceFor(browser, options.system, options.root).path();
    std::string error;
    if (WriteAtomically(path, ManifestText(browser, options.host), error)) {
      std::printf("%s: wrote %s\n", BrowserName(browser), path.c_str());
    } else {
      std::fprintf(stderr, "kolvane register: %s: %s\n", path.c_str(), error.c_str());
      status = 1;
    }
  }
  return status;
}

int RunUnregister(int argc, char** argv) {
  Options options;
  if (int status = Parse(argc, argv, kUnregisterUsage, false, options)) return status;
  int status = 0;
  for (Browser browser : options.browsers) {
    const std::string path = PlaceFor(browser, options.system, options.root).path();
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link is not followed and fails the
    // regular-file test below. A file that is already gone leaves the status at 0, so
    // unregistering twice succeeds.
    if (lstat(path.c_str(), &st) != 0) {
      std::printf("%s: not registered (%s)\n", BrowserName(browser), path.c_str());
    } else if (!S_ISREG(st.st_mode) || !IsOurManifest(path)) {
      std::fprintf(stderr, "kolvane unregister: %s is not a %s manifest: left in place\n",
                   path.c_str(), kNativeHostName);
      status = 1;
    } else if (unlink(path.c_str()) != 0) {
      std::fprintf(stderr, "kolvane unregister: %s: %s\n", path.c_str(), std::strerror(errno));
      status = 1;
    } else {
      std::printf("%s: removed %s\n", BrowserName(browser), path.c_str());
    }
  }
  return status;
}

}  // namespace kolvane::cli
