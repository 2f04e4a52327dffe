#include "platform/posix/trusted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace kolvane::platform {
namespace {

// As the kernel's own limit on symbolic links followed in one lookup.
constexpr int kMaxLinks = 40;

bool TrustedOwner(uid_t owner) { return owner == 0 || owner == geteuid(); }

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string FolderPath(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += "/" + n;
  return out.empty() ? "/" : out;
}

// Empty when the folder may hold what the component trusts; else why not.
std::string FolderFault(const struct stat& st, const std::string& folder) {
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (!TrustedOwner(st.st_uid))
    return "the folder " + folder + " is owned by user " + std::to_string(st.st_uid);
  if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
    return "the folder " + folder + " is writable by others and not sticky";
  return {};
}

std::string FileFault(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (!TrustedOwner(st.st_uid)) return "the file is owned by user " + std::to_string(st.st_uid);
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "the file is writable by others than its owner";
  return {};
}

bool ReadLinkAt(int dir, const std::string& name, std::string& target) {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlinkat(dir, name.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buf.size()) {
      target.assign(buf.data(), static_cast<size_t>(n));
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (m_fd >= 0) close(m_fd);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    if (m_fd >= 0) close(m_fd);
    m_fd = o.Release();
  }
  return *this;
}

namespace {

enum class Target { File, Folder };

// The one walk behind both: every folder from the root checked on the descriptor that the next
// step looks up in, and the last name opened as `target`.
TrustedFile OpenTrusted(const std::string& path, Target target, LinksOnTheWay linkRule,
                        MissingFolders missing) {
  TrustedFile r;
  auto stop = [&](TrustedFile::Outcome outcome, int error, const std::string& why) {
    r.outcome = outcome;
    r.error = error;
    r.reason = path + (outcome == TrustedFile::Outcome::Missing ? ": " : ": refused: ") + why;
    r.fd = UniqueFd();
    return std::move(r);
  };
  auto refuse = [&](int error, const std::string& why) {
    return stop(TrustedFile::Outcome::Refused, error, why);
  };
  auto failed = [&](int error) {
    if (error == ENOENT || error == ENOTDIR)
      return stop(TrustedFile::Outcome::Missing, error, "does not exist");
    return refuse(error, std::string("cannot be read (") + std::strerror(error) + ")");
  };
  if (path.empty() || path.front() != '/') return refuse(EINVAL, "not an absolute path");

  // The folders walked into, from the root; each was checked on its own descriptor.
  std::vector<UniqueFd> folders;
  std::vector<std::string> names;
  auto enterRoot = [&]() -> std::string {
    folders.clear();
    names.clear();
    UniqueFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!root || fstat(root.Get(), &st) != 0) return "the root folder cannot be read";
    folders.push_back(std::move(root));
    return FolderFault(st, "/");
  };
  if (std::string fault = enterRoot(); !fault.empty()) return refuse(EPERM, fault);

  std::deque<std::string> pending = Components(path);
  int links = 0;
  while (!pending.empty()) {
    const std::string name = pending.front();
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (folders.size() > 1) {
        folders.pop_back();
        names.pop_back();
      }
      continue;
    }
    const int dir = folders.back().Get();
    const bool folderStep = !pending.empty() || target == Target::Folder;
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // A folder made here is made in a trusted one, and then checked as any other.
      if (errno != ENOENT || !folderStep || missing != MissingFolders::Create ||
          (mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST) ||
          fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errno);
    }
    if (S_ISLNK(st.st_mode)) {
      if (linkRule == LinksOnTheWay::Refuse)
        return refuse(
            ELOOP, FolderPath(names) + (names.empty() ? "" : "/") + name + " is a symbolic link");
      // Whoever may change the link may change the folder holding it: that one was checked.
      std::string target;
      if (++links > kMaxLinks) return refuse(ELOOP, "too many symbolic links");
      if (!ReadLinkAt(dir, name, target)) return failed(errno);
      auto parts = Components(target);
      pending.insert(pending.begin(), parts.begin(), parts.end());
      if (!target.empty() && target.front() == '/') {
        if (std::string fault = enterRoot(); !fault.empty()) return refuse(EPERM, fault);
      }
      continue;
    }
    if (folderStep) {
      if (target == Target::Folder && !S_ISDIR(st.st_mode))
        return refuse(ENOTDIR,
                      FolderPath(names) + (names.empty() ? "" : "/") + name + " is not a folder");
      UniqueFd next(openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next || fstat(next.Get(), &st) != 0) return failed(errno);
      names.push_back(name);
      if (std::string fault = FolderFault(st, FolderPath(names)); !fault.empty())
        return refuse(EPERM, fault);
      folders.push_back(std::move(next));
      continue;
    }
    // The last name. Checked before opening, so that a device or a pipe is never opened.
    if (std::string fault = FileFault(st); !fault.empty()) return refuse(EPERM, fault);
    UniqueFd file(
        openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) return failed(errno);
    if (fstat(file.Get(), &st) != 0) return failed(errno);
    if (std::string fault = FileFault(st); !fault.empty()) return refuse(EPERM, fault);
    int flags = fcntl(file.Get(), F_GETFL);
    if (flags < 0 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(errno);
    names.push_back(name);
    r.outcome = TrustedFile::Outcome::Opened;
    r.fd = std::move(file);
    r.path = FolderPath(names);
    return r;
  }
  if (target == Target::File) return refuse(EPERM, "not a regular file");
  r.outcome = TrustedFile::Outcome::Opened;
  r.fd = std::move(folders.back());
  r.path = FolderPath(names);
  return r;
}

}  // namespace

TrustedFile OpenTrustedFile(const std::string& path, LinksOnTheWay links) {
  return OpenTrusted(path, Target::File, links, MissingFolders::Missing);
}

TrustedFile OpenTrustedFolder(const std::string& path, LinksOnTheWay links,
                              MissingFolders missing) {
  return OpenTrusted(path, Target::Folder, links, missing);
}

void ReportRefusal(const TrustedFile& file) {
  if (file.outcome == TrustedFile::Outcome::Refused)
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, file.reason.c_str());
}

}  // namespace kolvane::platform
