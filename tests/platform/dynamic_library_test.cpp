/*
 * Loads shared libraries by path through DynamicLibrary and checks what a caller sees when that
 * works and when it is refused. A failed Open returns null, leaves a module-not-found code in the
 * calling thread's last error, and gives its reason both in LastLoadFailure and on standard error.
 * Symbol lookups report in the same way, with a code of their own. Text that comes from the system
 * loader is fetched through LoaderSays rather than spelled out here.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/last_error.h"
#include "support/loader_text.h"
#include "test_env.h"

namespace kolvane::platform {
namespace {

using kolvane::test::LoaderSays;

TEST(DynamicLibrary, RefusesWhatCannotBeLoaded) {
  test::TempDir dir;
  std::string notALibrary = dir.Write("fake.so", "not an ELF file");
  const std::string paths[] = {
      "",          "libpcsclite.so.1", "./libpcsclite.so.1", dir.Path() + "/absent.so",
      notALibrary, dir.Path()};
  for (const auto& path : paths) {
    // Clears the code the previous path left behind; without this, one failure would let the
    // following checks pass unearned.
    SetLastError(0);
    // A bare name is refused although the system loader would search its own folders for it, so
    // the caller decides exactly which file is loaded.
    EXPECT_EQ(DynamicLibrary::Open(path), nullptr) << path;
    EXPECT_EQ(GetLastError(), kErrorModNotFound) << path;
  }
}

TEST(DynamicLibrary, LoadsOnlyALibraryNobodyElseCanWrite) {
  char real[PATH_MAX];
  ASSERT_NE(realpath(KOLVANE_TEST_PCSC_LIBRARY, real), nullptr);
  // Works on a copy of a real library, so that the mode can be changed without touching the
  // installed one and the mode alone decides whether loading succeeds.
  std::ifstream in(real, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  struct Case {
    mode_t mode;
    bool loads;
  } cases[] = {{.mode = 0755, .loads = true},
               {.mode = 0775, .loads = false},
               {.mode = 0757, .loads = false},
               {.mode = 0777, .loads = false}};
  for (const auto& c : cases) {
    // The trace prints the mode in decimal: 0755 shows up as 493.
    SCOPED_TRACE(std::to_string(c.mode));
    test::TempDir dir;
    std::string path = dir.Write("libcopy.so", bytes);
    // chmod is not subject to the umask, so the file gets exactly the group and other write bits
    // of the case.
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    SetLastError(0);
    testing::internal::CaptureStderr();
    auto lib = DynamicLibrary::Open(path);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lib != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_EQ(GetLastError(), kErrorModNotFound);
      EXPECT_NE(said.find(path + ": refused: the file is writable by others than its owner"),
                std::string::npos)
          << said;
    }
  }
}

TEST(DynamicLibrary, MissingSymbolSetsProcNotFound) {
  auto lib = DynamicLibrary::Open(KOLVANE_TEST_PCSC_LIBRARY);
  ASSERT_NE(lib, nullptr);
  SetLastError(0);
  EXPECT_NE(lib->Symbol("SCardEstablishContext"), nullptr);
  // A lookup that succeeds leaves the last error as it was, here the 0 set above.
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(lib->Symbol("SCardNoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorProcNotFound);
}

// The code tells a page only that the library is not there; the reason goes to standard error
// and to whoever asks (kolvane doctor), in the loader's own words where the loader refused.
TEST(DynamicLibrary, SaysWhyALibraryCannotBeLoaded) {
  test::TempDir dir;
  const std::string notAnElf = dir.Write("libnotelf.so", "not an ELF file");
  const std::string absent = dir.Path() + "/absent.so";
  const std::string shared = dir.Write("libshared.so", "code");
  ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
  const std::string notElfText = LoaderSays(notAnElf);
  // An empty loader text would reduce the expected reason to its prefix, and the comparison below
  // would no longer show that an explanation is given.
  ASSERT_FALSE(notElfText.empty());
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {.path = notAnElf, .reason = "cannot load " + notAnElf + ": " + notElfText},
      {.path = absent, .reason = "cannot load " + absent + ": " + absent + ": does not exist"},
      {.path = shared,
       .reason = "cannot load " + shared + ": " + shared +
                 ": refused: the file is writable by others than its owner"},
      {.path = "libpcsclite.so.1",
       .reason = "cannot load 'libpcsclite.so.1': not an absolute path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DynamicLibrary::Open(c.path), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetLastError(), kErrorModNotFound);
    EXPECT_EQ(LastLoadFailure(), c.reason);
    // The leading colon allows for a prefix before the reason, and the newline pins that nothing
    // follows it on the line.
    EXPECT_NE(said.find(": " + c.reason + "\n"), std::string::npos) << said;
  }

  auto lib = DynamicLibrary::Open(KOLVANE_TEST_PCSC_LIBRARY);
  ASSERT_NE(lib, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(lib->Symbol("SCardNoSuchFunction"), nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string loaderText = LoaderSays(KOLVANE_TEST_PCSC_LIBRARY, "SCardNoSuchFunction");
  EXPECT_NE(loaderText.find("SCardNoSuchFunction"), std::string::npos) << loaderText;
  // A failed lookup keeps the loader's sentence as it is, without the "cannot load" prefix that
  // Open puts before its reasons.
  EXPECT_EQ(LastLoadFailure(), loaderText);
  EXPECT_NE(said.find(loaderText), std::string::npos) << said;
}

TEST(LastError, BelongsToItsThread) {
  SetLastError(87);
  // Starts at 1 so that the 0 expected below can only come from the new thread's own read.
  uint32_t seenThere = 1;
  std::thread([&] {
    seenThere = GetLastError();
    SetLastError(126);
  }).join();
  EXPECT_EQ(seenThere, 0u);
  EXPECT_EQ(GetLastError(), 87u);
}

TEST(ExecutableDirectory, IsTheFolderOfThisTest) {
  std::string dir = ExecutableDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  // Callers can append "/name" without doubling the slash. Only the form of the path is checked
  // here, not which folder it is.
  EXPECT_NE(dir.back(), '/');
}

}  // namespace
}  // namespace kolvane::platform
