// The scripted dialog runner of the test builds, under Wine: the same JSON steps and log lines
// as on Linux, from a script and into a log in Windows paths, with texts of code page 950's
// characters. scripted_check FOLDER
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "check_report.h"
#include "dialogs/scripted/scripted_dialog_runner.h"

namespace {

using kolvane::wine_check::Expect;
using namespace kolvane::dialogs;

// Binary mode keeps the bytes as they were written, so the UTF-8 text can be compared as it
// stands. A log that can't be opened reads as an empty string, which fails the checks for held
// text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  const std::string script = folder + "\\steps.json";
  const std::string log = folder + "\\dialogs.log";
  // An old log's lines could satisfy the searches at the end.
  DeleteFileA(log.c_str());
  // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
  // closed before the runner is given its path.
  std::ofstream(script, std::ios::binary)
      << R"({"steps": [{"dialog": "reader", "choose": "讀卡機 乙"},
                       {"dialog": "pin", "digits": "135790", "keyboard": true},
                       {"dialog": "confirm", "account": "1111"},
                       {"dialog": "message"},
                       {"dialog": "pin", "cancel": true}]})";
  auto runner = MakeScriptedDialogRunner(script, log);
  Expect(runner->ChooseReader({"讀卡機 甲", "讀卡機 乙"}) == 1u, "the reader named by the step");
  PinBlock block;
  // Two digits go into each byte: 135790 takes 13 57 90, and the byte after them must be the
  // filler FF.
  Expect(runner->EnterPin("", block) && block[0] == 0x13 && block[2] == 0x90 && block[3] == 0xFF,
         "the PIN typed by the step");
  // Blue is the high byte of this colour, so 0x00FF0000 has to be logged as #0000FF.
  ConfirmRequest confirm{{"2222", "1111"}, "<p>轉帳</p>", 0x00FF0000};
  Expect(runner->ConfirmTransaction(confirm) == 1u, "the account named by the step");
  runner->ShowMessage("晶片卡已被移除", "使用者注意", MessageIcon::Error);
  Expect(!runner->EnterPin("請再次輸入晶片金融卡密碼:", block), "a step that cancels");
  // The sixth call against a script of five steps.
  Expect(!runner->ChooseReader({"A", "B"}), "no step left: cancelled");
  // The runner is destroyed before the log is read, so nothing it holds open or unwritten can
  // affect the searches.
  runner.reset();

  const std::string lines = ReadAll(log);
  for (const char* expected :
       {R"("chosen":"讀卡機 乙")", R"("dialog":"pin")", R"("color":"#0000FF")",
        R"("caption":"使用者注意")", R"("icon":"error")", R"("unexpected":true)"}) {
    Expect(lines.find(expected) != std::string::npos, std::string("the log holds ") + expected);
  }
  Expect(lines.find("135790") == std::string::npos, "and never the PIN's digits");
  return 0;
}
