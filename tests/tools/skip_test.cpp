// A test that cannot have what it needs skips and says why, instead of failing: a test of the
// private pcscd run by a user who is not root, and a test of the dialogs on a private X display
// where Xvfb cannot be found. ctest reads the skip from GoogleTest's "[  SKIPPED ]" line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kolvane::test {
namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome Shell(const std::string& command) {
  Outcome run;
  FILE* out = popen((command + " 2>&1").c_str(), "r");
  if (!out) return run;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) run.output.append(buffer, n);
  const int status = pclose(out);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// As root, the command runs as nobody (setpriv); as anybody else, as that user.
std::string AsNonRoot(const std::string& command) {
  if (geteuid() != 0) return command;
  return "setpriv --reuid=65534 --regid=65534 --clear-groups -- " + command;
}

void ExpectSkipped(const Outcome& run, const std::string& reason) {
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("[  SKIPPED ] 1 test"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
}

TEST(SkipWithReason, APcscdTestRunWithoutRootSkipsSayingItNeedsRoot) {
  const Outcome run =
      Shell(AsNonRoot(std::string(KOLVANE_PCSCD_TESTS) +
                      " --gtest_filter=VirtualCardTest.AnswersTheFiveCommandsLikeTheCard"));
  ExpectSkipped(run,
                "private pcscd unavailable: it runs in a mount namespace of its own, which "
                "needs root");
  EXPECT_NE(run.output.find("ctest -LE pcscd"), std::string::npos) << run.output;
}

#ifdef KOLVANE_DISPLAY_TESTS
TEST(SkipWithReason, ADisplayTestWithoutXvfbSkipsSayingSo) {
  const Outcome run = Shell("/usr/bin/env PATH=/nonexistent " + std::string(KOLVANE_DISPLAY_TESTS) +
                            " --gtest_filter=QtRunnerOnXDisplay.MessageBoxKeysPressItsButton");
  ExpectSkipped(run, "private X display unavailable: Xvfb is not installed");
  EXPECT_NE(run.output.find("ctest -LE display"), std::string::npos) << run.output;
}
#endif

}  // namespace
}  // namespace kolvane::test
