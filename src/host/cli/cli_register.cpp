// kolvane register / unregister: the browsers' native messaging host manifests for kolvane-host.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "host/cli/chromium_extension.h"
#include "host/cli/cli_support.h"
#include "host/cli/manifest_files.h"
#include "host/cli/subcommands.h"
#include "platform/posix/trusted_file.h"

namespace kolvane::cli {
namespace {

// The browsers and their folders, from the table.
std::string UsageText(bool registers) {
  std::string text = std::string("Usage: kolvane ") + (registers ? "register" : "unregister") +
                     " [--browser " + BrowserChoices() + "] [--system]" +
                     (registers ? " [--host PATH]" : "") + " [--root DIR]" +
                     (registers ? " [--extension-key FILE]" : "") + "\n\n";
  if (!registers)
    return text +
           "Removes the manifests that 'kolvane register' with the same options wrote, and "
           "nothing\nelse: a file of that name that is not a kolvane.vorn manifest stays. "
           "Folders stay.\nA system-wide manifest that two browsers read (Brave's is Google "
           "Chrome's,\nVivaldi's Chromium's) goes for both when either is unregistered.\n";
  text +=
      "Lets the browsers' Kolvane extension start kolvane-host: writes the native messaging host\n"
      "manifest 'kolvane.vorn.json' for each browser (all by default), per user ($XDG_CONFIG_HOME\n"
      "is ~/.config by default) or, with --system, for every user:\n";
  for (const Browser& browser : Browsers()) {
    // The per-user folder is looked up just for its tail: the part before userFolder depends on
    // who runs the program, and the usage text shows a variable or ~ in its place.
    const auto user = PlacesFor({&browser}, false, "")[0].folder;
    text += "  " + std::string(browser.name) + ":";
    // Pads the name so that folders line up at column 15: a name of 7 letters gets 5 spaces, and 2
    // + 7 + 1 + 5 = 15, the indent of the system folders below. The subtraction is unsigned, so a
    // name in the table may have at most 12 characters.
    text.append(12 - std::strlen(browser.name), ' ');
    text += (browser.family == Family::Chromium ? "$XDG_CONFIG_HOME/" : "~/") +
            user.substr(user.find(browser.userFolder)) + "/\n";
    for (const auto& place : PlacesFor({&browser}, true, ""))
      text += std::string(15, ' ') + place.folder + "/\n";
  }
  return text +
         "  (Firefox's system folder is also /usr/lib64/mozilla/... where that is the system's\n"
         "  library folder. Brave reads Google Chrome's system folder, Vivaldi Chromium's.)\n"
         "  --host PATH:  the host's absolute path (default: kolvane-host beside this program)\n"
         "  --root DIR:   write below DIR instead of / (for packaging)\n"
         "  --extension-key FILE: let the Chromium extension signed with this RSA key (PEM, "
         "public\n"
         "                or private) start the host (default: the key of the extension installed\n"
         "                with this program, or Kolvane's own)\n"
         "Registering again writes the same files.\n";
}

// What the command line asks for, filled by Parse for both subcommands. An empty root stands for
// the running system itself.
struct Options {
  std::vector<const Browser*> browsers;
  bool system = false;
  std::string root;
  std::string host;
};

// Nothing when parsed; otherwise the exit status of the usage message (0 for --help).
std::optional<int> Parse(int argc, char** argv, bool takesHost, Options& out) {
  // Kept in a variable because usage points into it until Parse returns.
  const std::string text = UsageText(takesHost);
  const char* usage = text.c_str();
  ParsedArgs args;
  std::set<std::string> values = {"--browser", "--root"};
  // Left out for unregister, so that ParseArgs refuses these two there as unknown options.
  if (takesHost) values.insert({"--host", "--extension-key"});
  if (!ParseArgs(argc, argv, 1, values, {"--system"}, args) || !args.positional.empty())
    return Usage(usage, false);
  // Comes after the check for errors, so --help beside an unknown option or a stray argument still
  // ends with status 2.
  if (args.help) return Usage(usage, true);
  auto browser = args.values.find("--browser");
  if (!ParseBrowsers(browser == args.values.end() ? nullptr : browser->second, out.browsers))
    return Usage(usage, false);
  out.system = args.flags.count("--system") > 0;
  if (auto root = args.values.find("--root"); root != args.values.end()) {
    out.root = root->second;
    if (!ParseRoot(out.root)) return Usage(usage, false);
  }
  if (auto host = args.values.find("--host"); host != args.values.end()) {
    out.host = host->second;
    // The path goes into the manifest as given, and native messaging on Linux needs an absolute
    // one there. The test for empty comes first because the next one looks at the first character.
    if (out.host.empty() || out.host[0] != '/') return Usage(usage, false);
  } else {
    out.host = DefaultHostPath();
  }
  if (auto key = args.values.find("--extension-key"); key != args.values.end()) {
    std::string why;
    // The key is not carried in Options: it is put in use here, while parsing, before RunRegister
    // builds the first manifest text. A key file that cannot be used gives status 2 with its
    // reason instead of the usage text.
    if (!UseExtensionKeyFile(key->second, why)) {
      std::fprintf(stderr, "kolvane register: --extension-key %s\n", why.c_str());
      return 2;
    }
  }
  return std::nullopt;
}

// The manifest's folder, made where missing, when nobody but the user and root can put a name
// in it; and the manifest, when it is not there or is a file they alone can have written. A
// link anywhere on the way is refused: it would carry the write elsewhere.
std::optional<platform::TrustedFile> OpenPlace(const ManifestPlace& place,
                                               platform::MissingFolders missing,
                                               std::string& error) {
  platform::TrustedFile folder =
      platform::OpenTrustedFolder(place.folder, platform::LinksOnTheWay::Refuse, missing);
  if (folder.outcome == platform::TrustedFile::Outcome::Refused) {
    error = folder.reason;
    return std::nullopt;
  }
  if (folder.outcome == platform::TrustedFile::Outcome::Opened) {
    // Opened just to be judged: a refused manifest stops the work, a missing one does not, and
    // this descriptor is closed at the end of the block. The caller works through the folder's
    // descriptor.
    platform::TrustedFile manifest =
        platform::OpenTrustedFile(place.path(), platform::LinksOnTheWay::Refuse);
    if (manifest.outcome == platform::TrustedFile::Outcome::Refused) {
      error = manifest.reason;
      return std::nullopt;
    }
  }
  // May also be a folder that is not there, when missing says not to make it; the caller tells by
  // the outcome. An empty optional means refused, with error set.
  return folder;
}

// A hidden name with 8 random bytes as 16 hex digits at its end. It is empty when the system gives
// fewer bytes, which ends the attempts in WriteAtomically.
std::string TemporaryName() {
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) return {};
  return std::string(".") + kNativeHostName + ".json." + base::BytesToHex(bytes, sizeof bytes);
}

// Writes the file whole or not at all (a browser never reads half a manifest): a new file of a
// name nobody else can have taken, in the trusted folder, then renamed over the manifest.
bool WriteAtomically(int folder, const std::string& name, const std::string& text,
                     std::string& error) {
  std::string temporary;
  platform::UniqueFd out;
  // Another name is tried just when the last one was taken (EEXIST), eight names at most; other
  // errors would come back with a new name too.
  for (int attempt = 0; attempt < 8 && !out; ++attempt) {
    temporary = TemporaryName();
    if (temporary.empty()) break;
    // O_EXCL makes the call fail on an existing name, a link included, so the file is a new one.
    // Going through the folder's descriptor keeps it in the folder that was checked, even if the
    // path has since come to mean another.
    out = platform::UniqueFd(openat(folder, temporary.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out && errno != EEXIST) break;
  }
  if (!out) {
    error = std::string("cannot create a new file beside it (") + std::strerror(errno) + ")";
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    // One call may write part of the text, so the loop goes on from where it stopped. A signal
    // before the first byte just repeats the call; another failure leaves written short, which the
    // check below catches.
    ssize_t n = write(out.Get(), text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The order matters, and the first failure skips the rest. fchmod undoes the umask: under 077
  // the file would have mode 0600 and other users' browsers could not read a system-wide manifest.
  // fsync puts the content on disk before the rename makes it visible under the manifest's name.
  if (written != text.size() || fchmod(out.Get(), 0644) != 0 || fsync(out.Get()) != 0 ||
      renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    // Taken before unlinkat, which may change errno.
    error = std::strerror(errno);
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

bool IsOurManifest(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  // A manifest is a few hundred bytes; a bound keeps a large file of that name from being read.
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 64 * 1024)
    text.append(buffer, static_cast<size_t>(n));
  // With exceptions turned off, a text that is not JSON gives a discarded value, for which
  // is_object is false. That test must stay first, since value throws on anything but an object.
  auto manifest = nlohmann::json::parse(text, nullptr, false);
  return manifest.is_object() && manifest.value("name", "") == kNativeHostName;
}

}  // namespace

// Places are handled one by one: a failure at one is reported and makes the exit status 1, and the
// rest are still tried.
int RunRegister(int argc, char** argv) {
  Options options;
  if (auto status = Parse(argc, argv, true, options)) return *status;
  // Under --root the host is a path of the system being made (a package's tree), which need not
  // hold it yet.
  if (options.root.empty() && access(options.host.c_str(), X_OK) != 0)
    std::fprintf(stderr, "kolvane register: warning: %s is not an executable file here\n",
                 options.host.c_str());
  int status = 0;
  for (const ManifestPlace& place : PlacesFor(options.browsers, options.system, options.root)) {
    std::string error;  // names the file or folder at fault
    auto folder = OpenPlace(place, platform::MissingFolders::Create, error);
    // Errors of OpenPlace name their path already, so the path is put in front of write errors
    // alone. An empty error is what counts as success below, so a failing step has to set it.
    if (folder && !WriteAtomically(folder->fd.Get(), place.FileName(),
                                   ManifestText(place.family, options.host), error))
      error = place.path() + ": " + error;
    if (error.empty()) {
      std::printf("%s: wrote %s\n", place.browsers.c_str(), place.path().c_str());
    } else {
      std::fprintf(stderr, "kolvane register: %s; nothing written\n", error.c_str());
      status = 1;
    }
  }
  return status;
}

int RunUnregister(int argc, char** argv) {
  Options options;
  if (auto status = Parse(argc, argv, false, options)) return *status;
  int status = 0;
  for (const ManifestPlace& place : PlacesFor(options.browsers, options.system, options.root)) {
    const std::string path = place.path();
    std::string error;
    // Nothing is created here: a missing folder comes back as such and leads to the "not
    // registered" line, which is no failure.
    auto folder = OpenPlace(place, platform::MissingFolders::Missing, error);
    if (!folder) {
      std::fprintf(stderr, "kolvane unregister: %s: left in place\n", error.c_str());
      status = 1;
      continue;
    }
    platform::TrustedFile manifest;
    // Opened again because OpenPlace closed its own descriptor; this one is read to see whose
    // manifest it is. Without an open folder the default value stays, which must not count as
    // Opened.
    if (folder->outcome == platform::TrustedFile::Outcome::Opened)
      manifest = platform::OpenTrustedFile(path, platform::LinksOnTheWay::Refuse);
    if (manifest.outcome != platform::TrustedFile::Outcome::Opened) {
      std::printf("%s: not registered (%s)\n", place.browsers.c_str(), path.c_str());
    } else if (!IsOurManifest(manifest.fd.Get())) {
      std::fprintf(stderr, "kolvane unregister: %s is not a %s manifest: left in place\n",
                   path.c_str(), kNativeHostName);
      // The file stays, so the user's request was not met and the status says so.
      status = 1;
    } else if (unlinkat(folder->fd.Get(), place.FileName().c_str(), 0) != 0) {
      std::fprintf(stderr, "kolvane unregister: %s: %s\n", path.c_str(), std::strerror(errno));
      status = 1;
    } else {
      std::printf("%s: removed %s\n", place.browsers.c_str(), path.c_str());
    }
  }
  return status;
}

}  // namespace kolvane::cli
