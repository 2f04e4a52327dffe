#pragma once
#include <string>

namespace kolvane::platform {

// A file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& o) noexcept : m_fd(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  int Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd = -1;
};

// A file whose content the component acts on (its settings, a library it loads), opened only
// when nobody but the user and root can have written it or put it where it is.
struct TrustedFile {
  enum class Outcome { Opened, Missing, Refused };
  Outcome outcome = Outcome::Refused;
  UniqueFd fd;         // Opened: read-only (a folder: O_PATH)
  std::string path;    // Opened: the file's path with every symbolic link resolved
  int error = 0;       // Missing or Refused: the errno of the fault (EPERM: not trusted)
  std::string reason;  // Missing or Refused: "PATH: refused: WHY", naming the file or folder
};

// Opens the absolute `path` for reading when the file is a regular file owned by the user or
// root and writable by neither its group nor others, and every folder on the way to it from the
// root (those holding a symbolic link on the way included) is owned by the user or root and
// not writable by others unless it has the sticky bit (as /tmp: there nobody can replace what
// they do not own). Each folder is checked on the descriptor that the next step looks up in, and
// the file on the descriptor returned, so nothing can be swapped between check and use.
// Missing: a name on the way does not exist (the folders before it were trusted).
// With LinksOnTheWay::Refuse a symbolic link anywhere on the way, the file itself included, is
// refused too: for a file that is about to be replaced or removed.
enum class LinksOnTheWay { Follow, Refuse };
TrustedFile OpenTrustedFile(const std::string& path, LinksOnTheWay links = LinksOnTheWay::Follow);

// The folder `path` (O_PATH, for the *at calls), under the rules of the folders on the way to a
// trusted file: nobody but the user and root can put a name in it. With MissingFolders::Create
// each missing folder is made (mode 0755, less the umask) in its trusted parent.
enum class MissingFolders { Missing, Create };
TrustedFile OpenTrustedFolder(const std::string& path, LinksOnTheWay links, MissingFolders missing);

// "PROGRAM: REASON" on standard error, for a refusal that the caller does not report itself.
void ReportRefusal(const TrustedFile& file);

}  // namespace kolvane::platform
