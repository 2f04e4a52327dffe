// The card's transaction counter kept across runs: the file's form, and the card that keeps each
// serial before it answers with it.
#include "kolvane-card/serial_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kolvane-card/card_applet.h"

namespace kolvane::test {
namespace {

using tools::Bytes;

// A new folder for each test, removed with all it holds even when an ASSERT ends the test early.
struct Folder {
  Folder() {
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char name[] = "/tmp/kolvane-serial-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string path;
};

void Write(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is in the file when
  // Write() returns.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(SerialFileTest, ReadsOnlyASerialNumberAndAMissingFileAsNone) {
  Folder folder;
  const std::string path = folder.path + "/serial";
  std::string error;
  // A missing file is no error: it reads as 0, while nullopt stands for a file that cannot be
  // used.
  EXPECT_EQ(tools::ReadSerialFile(path, error), 0u) << "no file yet";
  struct Case {
    std::string text;
    std::optional<uint32_t> last;
  };
  // One to eight digits with at most one newline are accepted. "00000041" is decimal 41; read as
  // octal it would be 33.
  const Case cases[] = {
      {"00000041\n", 41},
      {"7", 7},
      {"99999999\n", 99999999},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"123456789\n", std::nullopt},
      {"12 \n", std::nullopt},
      {"12\n\n", std::nullopt},
      {"-1\n", std::nullopt},
      {"0x10\n", std::nullopt},
      {std::string(100000, '1'), std::nullopt},
  };
  for (const Case& c : cases) {
    Write(path, c.text);
    error.clear();
    // Only 12 characters go into the message, because one case is 100000 digits long.
    EXPECT_EQ(tools::ReadSerialFile(path, error), c.last) << c.text.substr(0, 12);
    EXPECT_EQ(error.empty(), c.last.has_value()) << c.text.substr(0, 12);
  }
  error.clear();
  EXPECT_EQ(tools::ReadSerialFile(folder.path, error), std::nullopt) << "a folder";
}

TEST(SerialFileTest, WritesWholeAndReadsBack) {
  Folder folder;
  const std::string path = folder.path + "/serial";
  std::string error;
  for (uint32_t last : {1u, 42u, 99999999u}) {
    ASSERT_TRUE(tools::WriteSerialFile(path, last, error)) << error;
    EXPECT_EQ(tools::ReadSerialFile(path, error), last);
  }
  // No side file may remain next to the serial after a successful write.
  EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  EXPECT_FALSE(tools::WriteSerialFile(folder.path + "/no/such/folder/serial", 1, error));
  EXPECT_FALSE(error.empty());
}

Bytes Tac() { return {0x00, 0xE2, 0x10, 0x80, 0x08, 1, 2, 3, 4, 5, 6, 7, 8, 0x00}; }

// The serial of a TAC response ("" when refused): the 8 digits after the length byte.
std::string SerialOf(const Bytes& response) {
  // 11 is one length byte, 8 digits and 2 status bytes; the first status byte of a success is
  // 0x90.
  if (response.size() < 11 || response[response.size() - 2] != 0x90) return "";
  return std::string(response.begin() + 1, response.begin() + 9);
}

TEST(SerialFileTest, TheCardFollowsTheKeptSerialAndKeepsEachBeforeAnswering) {
  tools::CardProfile profile;
  profile.lastSerial = 41;
  std::vector<uint32_t> kept;
  bool keeps = false;
  // Refers to `kept` and `keeps`, which are declared before the card and so outlive it. Returning
  // false tells the card that the serial was not stored.
  profile.keepSerial = [&](uint32_t serial) {
    if (keeps) kept.push_back(serial);
    return keeps;
  };
  tools::CardApplet card(profile);
  const Bytes selectApp = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00,
                           0x00, 0x01, 0x72, 0x95, 0x00, 0x01, 0x00};
  Bytes verify = {0x00, 0x20, 0x00, 0x10, 0x08};
  const Bytes block = tools::PinBlock("123456");
  verify.insert(verify.end(), block.begin(), block.end());
  ASSERT_EQ(card.Respond(selectApp), (Bytes{0x90, 0x00}));
  ASSERT_EQ(card.Respond(verify), (Bytes{0x90, 0x00}));
  // A serial that cannot be kept is not given: memory failure, and the counter stays.
  EXPECT_EQ(card.Respond(Tac()), (Bytes{0x65, 0x81}));
  keeps = true;
  // 42 follows the 41 in the profile: the refused try before used up no number.
  EXPECT_EQ(SerialOf(card.Respond(Tac())), "00000042");
  EXPECT_EQ(SerialOf(card.Respond(Tac())), "00000043");
  EXPECT_EQ(kept, (std::vector<uint32_t>{42, 43}));
}

}  // namespace
}  // namespace kolvane::test
