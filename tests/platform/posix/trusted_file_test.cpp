/*
 * Runs OpenTrustedFile and OpenTrustedFolder over a real tree of files, folders and links, and
 * checks whether each path is opened, refused or reported missing. The fixture builds the tree
 * anew before each of its tests, which then walk tables of paths into it and compare the outcome,
 * the reason text and the descriptor. Those tests need root and are skipped otherwise. The two
 * tests at the end use no such tree and run as any user.
 */
#include "platform/posix/trusted_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/test_env.h"

namespace kolvane::platform {
namespace {

using Outcome = TrustedFile::Outcome;

// A user that is neither the test's nor root.
constexpr uid_t kStranger = 12345;

// A tree with every kind of file and folder the check tells apart. The tests run as root, which
// may give files to another user.
class TrustedFileTree : public ::testing::Test {
 protected:
  // Each folder is made before the files inside it, because Folder expects mkdir to succeed and a
  // folder already there would fail with EEXIST. A failed ASSERT in a helper only leaves that
  // helper, but googletest then does not run the test body.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
    Write("good.conf", 0600);
    Write("other.conf", 0600, kStranger);
    Write("group.conf", 0620);
    Write("world.conf", 0602);
    Write("lib.so", 0777);
    Folder("open", 0777);
    Write("open/file", 0600);
    // With the sticky bit, only an entry's owner, the folder's owner or root may rename or delete
    // it, so a file here can't be swapped by others although anyone may add new ones.
    Folder("sticky", 01777);
    Write("sticky/file", 0600);
    Write("sticky/foreign", 0600, kStranger);
    Folder("foreign", 0755, kStranger);
    Write("foreign/file", 0600);
    // Group-writable, with group 0 because Folder uses the owner's number for the group as well.
    // The table expects files in it to open, while group.conf, also of group 0, is refused for its
    // own group write bit.
    Folder("shared", 0775);
    Write("shared/file", 0600);
    Folder("sub", 0755);
    Link("link-good", "good.conf");
    Link("link-absolute", dir.Path() + "/good.conf");
    Link("link-into-open", "open/file");
    // The target is good, but the link stands in a folder where anyone could replace it.
    Link("open/link", "../good.conf");
    Link("link-to-link", "link-good");
    Link("loop-a", "loop-b");
    Link("loop-b", "loop-a");
    Link("link-to-dev", "/dev/zero");
    Link("link-sub", "sub");
    // Nothing opens the fifo for writing, so a blocking open for reading would hang the test
    // rather than fail it.
    ASSERT_EQ(mkfifo((dir.Path() + "/fifo").c_str(), 0600), 0);
  }

  // The content carries the name, which lets a test tell from the bytes read which file was really
  // opened.
  void Write(const std::string& name, mode_t mode, uid_t owner = 0) {
    std::string path = dir.Write(name, "content of " + name);
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  void Folder(const std::string& name, mode_t mode, uid_t owner = 0) {
    std::string path = dir.Path() + "/" + name;
    // mkdir's mode is cut by the umask, chmod's is not: under umask 022 a mkdir with 0777 would
    // give 0755, and the folder would not be writable by others at all.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // A relative target is read from the folder that holds the link, so ../good.conf in open/ leads
  // to good.conf at the top. The target need not exist yet, which lets loop-a be made before
  // loop-b.
  void Link(const std::string& name, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), (dir.Path() + "/" + name).c_str()), 0);
  }

  test::TempDir dir;
};

TEST_F(TrustedFileTree, OpensOnlyWhatNobodyElseCanHaveWrittenOrPlaced) {
  struct Case {
    std::string path;  // relative to the tree, or absolute
    Outcome outcome;
    std::string opened;  // Opened: the resolved path (relative to the tree); else a word of the
                         // reason
  } cases[] = {
      {.path = "good.conf", .outcome = Outcome::Opened, .opened = "good.conf"},
      {.path = "sticky/file", .outcome = Outcome::Opened, .opened = "sticky/file"},
      {.path = "shared/file", .outcome = Outcome::Opened, .opened = "shared/file"},
      {.path = "sub/../good.conf", .outcome = Outcome::Opened, .opened = "good.conf"},
      {.path = "./sub/./../good.conf", .outcome = Outcome::Opened, .opened = "good.conf"},
      {.path = "link-good", .outcome = Outcome::Opened, .opened = "good.conf"},
      {.path = "link-absolute", .outcome = Outcome::Opened, .opened = "good.conf"},
      {.path = "link-to-link", .outcome = Outcome::Opened, .opened = "good.conf"},
      {.path = "other.conf", .outcome = Outcome::Refused, .opened = "owned by user 12345"},
      {.path = "sticky/foreign", .outcome = Outcome::Refused, .opened = "owned by user 12345"},
      {.path = "group.conf",
       .outcome = Outcome::Refused,
       .opened = "writable by others than its owner"},
      {.path = "world.conf",
       .outcome = Outcome::Refused,
       .opened = "writable by others than its owner"},
      {.path = "lib.so",
       .outcome = Outcome::Refused,
       .opened = "writable by others than its owner"},
      {.path = "open/file",
       .outcome = Outcome::Refused,
       .opened = "/open is writable by others and not sticky"},
      {.path = "link-into-open",
       .outcome = Outcome::Refused,
       .opened = "/open is writable by others and not sticky"},
      {.path = "open/link",
       .outcome = Outcome::Refused,
       .opened = "/open is writable by others and not sticky"},
      {.path = "foreign/file",
       .outcome = Outcome::Refused,
       .opened = "/foreign is owned by user 12345"},
      {.path = "loop-a", .outcome = Outcome::Refused, .opened = "too many symbolic links"},
      {.path = "fifo", .outcome = Outcome::Refused, .opened = "not a regular file"},
      {.path = "sub", .outcome = Outcome::Refused, .opened = "not a regular file"},
      {.path = "", .outcome = Outcome::Refused, .opened = "not a regular file"},
      {.path = "/dev/zero", .outcome = Outcome::Refused, .opened = "not a regular file"},
      {.path = "link-to-dev", .outcome = Outcome::Refused, .opened = "not a regular file"},
      {.path = "/", .outcome = Outcome::Refused, .opened = "not a regular file"},
      {.path = "absent.conf", .outcome = Outcome::Missing, .opened = "does not exist"},
      {.path = "absent/kolvane.conf", .outcome = Outcome::Missing, .opened = "does not exist"},
      {.path = "good.conf/kolvane.conf", .outcome = Outcome::Missing, .opened = "does not exist"},
  };
  // The temporary folder may itself lie behind a link, and an opened file reports its path with
  // links resolved.
  char resolvedTree[PATH_MAX];
  ASSERT_NE(realpath(dir.Path().c_str(), resolvedTree), nullptr);
  for (const auto& c : cases) {
    // The empty path becomes the tree's own folder with a slash at its end, hence its "not a
    // regular file".
    const std::string path = c.path.starts_with("/") ? c.path : dir.Path() + "/" + c.path;
    SCOPED_TRACE(path);
    TrustedFile f = OpenTrustedFile(path);
    ASSERT_EQ(f.outcome, c.outcome) << f.reason;
    if (c.outcome == Outcome::Opened) {
      EXPECT_EQ(f.path, std::string(resolvedTree) + "/" + c.opened);
      char buf[64] = {};
      ssize_t n = read(f.fd.Get(), buf, sizeof(buf) - 1);
      // A failed read gives -1, which as a size_t would be a huge length, so it counts as 0 bytes.
      EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "content of " + c.opened);
      EXPECT_TRUE(f.reason.empty());
    } else {
      EXPECT_FALSE(f.fd);
      EXPECT_TRUE(f.reason.starts_with(path + ": ")) << f.reason;
      EXPECT_NE(f.reason.find(c.opened), std::string::npos) << f.reason;
      // Checked both ways: a refusal must not carry these two errors either.
      // good.conf/kolvane.conf is the ENOTDIR case, as it treats a file as a folder.
      EXPECT_EQ(f.error == ENOENT || f.error == ENOTDIR, c.outcome == Outcome::Missing) << f.error;
    }
  }
}

// A folder to put a file in: the rules of the folders on the way to a trusted file; with links
// refused, none anywhere on the way; missing folders made only inside trusted ones.
TEST_F(TrustedFileTree, FoldersToWriteInFollowTheSameRules) {
  using L = LinksOnTheWay;
  using M = MissingFolders;
  struct Case {
    std::string path;
    L links;
    M missing;
    Outcome outcome;
    std::string word;   // of the reason, when not Opened
    bool made = false;  // Create: the path is a folder afterwards, else it is not there
  } cases[] = {
      {"sub", L::Refuse, M::Missing, Outcome::Opened, ""},
      {"sticky", L::Refuse, M::Missing, Outcome::Opened, ""},
      {"shared", L::Refuse, M::Missing, Outcome::Opened, ""},
      {"link-sub", L::Follow, M::Missing, Outcome::Opened, ""},
      {"link-sub", L::Refuse, M::Missing, Outcome::Refused, "/link-sub is a symbolic link"},
      {"link-sub/new", L::Refuse, M::Create, Outcome::Refused, "/link-sub is a symbolic link"},
      {"open", L::Refuse, M::Missing, Outcome::Refused, "/open is writable by others"},
      {"foreign", L::Refuse, M::Missing, Outcome::Refused, "/foreign is owned by user 12345"},
      {"good.conf", L::Refuse, M::Missing, Outcome::Refused, "good.conf is not a folder"},
      {"absent/deeper", L::Refuse, M::Missing, Outcome::Missing, "does not exist"},
      {"made/deeper", L::Refuse, M::Create, Outcome::Opened, "", true},
      {"open/made", L::Refuse, M::Create, Outcome::Refused, "/open is writable by others"},
      {"foreign/made", L::Refuse, M::Create, Outcome::Refused, "/foreign is owned by user"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Path() + "/" + c.path;
    SCOPED_TRACE(path);
    TrustedFile f = OpenTrustedFolder(path, c.links, c.missing);
    ASSERT_EQ(f.outcome, c.outcome) << f.reason;
    if (c.outcome == Outcome::Opened) {
      struct stat st {};
      ASSERT_EQ(fstat(f.fd.Get(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
    } else {
      EXPECT_NE(f.reason.find(c.word), std::string::npos) << f.reason;
    }
    if (c.missing == M::Create) {
      // lstat leaves only the last part of a path unfollowed, so for link-sub/new it would also
      // find a folder wrongly made as sub/new.
      struct stat st {};
      EXPECT_EQ(lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode), c.made);
    }
  }
  // The file itself a link: refused for replacing, followed for reading.
  EXPECT_EQ(OpenTrustedFile(dir.Path() + "/link-good", LinksOnTheWay::Refuse).outcome,
            Outcome::Refused);
  EXPECT_EQ(OpenTrustedFile(dir.Path() + "/link-good").outcome, Outcome::Opened);
  EXPECT_EQ(OpenTrustedFile(dir.Path() + "/good.conf", LinksOnTheWay::Refuse).outcome,
            Outcome::Opened);
}

TEST(TrustedFile, RefusesARelativePath) {
  TrustedFile f = OpenTrustedFile("etc/passwd");
  EXPECT_EQ(f.outcome, Outcome::Refused);
  EXPECT_NE(f.reason.find("not an absolute path"), std::string::npos) << f.reason;
}

TEST(TrustedFile, TheDescriptorIsClosedWithTheResult) {
  test::TempDir dir;
  std::string path = dir.Write("k.conf", "x");
  int fd = -1;
  {
    TrustedFile f = OpenTrustedFile(path);
    ASSERT_EQ(f.outcome, Outcome::Opened) << f.reason;
    fd = f.fd.Get();
  }
  // Cleared so that an EBADF left from earlier can't pass for the result of fcntl. Nothing may
  // open a descriptor between the end of the block and this check, as it could get the same
  // number.
  errno = 0;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace kolvane::platform
