// kolvane_host_page CALL...: page_calls.js of the Wine operation tests, spoken to the host over
// native messaging as the extension relays a page's calls, so that the same scenarios and checks
// hold the host (KOLVANE_TEST_HOST: `wine PATH/kolvane-host.exe`) to what they hold Kolvane.DLL
// to. Each CALL is "GenerateTAC:CHECKCARD", "Login:CHECKCARD" or "Transact:CHECKCARD" on one
// object, with the wrapped session key of KOLVANE_WRAPPED_KEY. As the script does, a first
// GenerateTAC whose text has no "PCode" makes the stand-in listen, and then the page waits for the
// file KOLVANE_PAGE_READY. It prints "WARM code", then "CALL name code" and "PROPERTY name value"
// lines per call, "PASS kolvane_host_page" last, and exits 0 only then.
//
// A CALL with a third part, "end" ("GenerateTAC:true:end"), is the page going away during that
// call's dialog: once the dialog is up, the host's input is closed; its reply must still come
// (the operation ran its end steps), and "ENDED status milliseconds" says how the host left and
// how long after its input ended. Nothing is sent after it. The dialog is up when the file
// KOLVANE_DIALOG_SHOWN exists, if that is set (the real dialogs' driver makes it); else when the
// scripted dialogs' log (KOLVANE_DIALOG_LOG) says one holds, or a second after the call (the card
// prompts log only as they end).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const kGenTac = "1:PCode;2:OutAcno;3:100000;";
const char* const kConfirm = "Amount:TAC3:N;Bank:OutBankID:S;";
const char* const kProperties[] = {"ErrCode", "PCode",   "Issuer", "Comment",
                                   "OutAxno", "TrancNo", "TAC",    "TACMAC"};
// A card operation waits on the cardholder; the tests' dialogs answer within this.
constexpr int kReplyMs = 120000;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Hex(const json& value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08X",
                static_cast<unsigned>(static_cast<uint32_t>(value.get<int64_t>())));
  return text;
}

std::vector<std::string> Split(const std::string& word) {
  std::vector<std::string> parts;
  std::istringstream in(word);
  for (std::string part; std::getline(in, part, ':');) parts.push_back(part);
  return parts;
}

json Args(const std::string& member, bool checkCard, const std::string& wrapped) {
  if (member == "Login") return {wrapped, checkCard};
  return {"0001", "0002", kGenTac, kConfirm, "822", wrapped, checkCard};
}

void AwaitDialog() {
  const std::string shown = Env("KOLVANE_DIALOG_SHOWN");
  const auto until = Clock::now() + (shown.empty() ? 1s : 60s);
  for (; Clock::now() < until; std::this_thread::sleep_for(20ms)) {
    if (!shown.empty()) {
      if (std::filesystem::exists(shown)) return;
      continue;
    }
    std::ifstream in(Env("KOLVANE_DIALOG_LOG"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("\"holding\":true") != std::string::npos) return;
  }
}

int Fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using kolvane::test::HostProcess;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string wrapped = Env("KOLVANE_WRAPPED_KEY");
  HostProcess host;
  json created = host.Call({{"id", 1},
                            {"call", "create"},
                            {"origin", "https://bank.example"},
                            {"top_origin", "https://bank.example"}});
  if (!created.contains("object")) return Fail("create: " + created.dump());
  const json object = created["object"];
  int64_t id = 1;
  auto send = [&](const std::string& member, const json& args) {
    host.Send({{"id", ++id}, {"object", object}, {"call", member}, {"args", args}});
  };

  send("GenerateTAC", {"0001", "0002", "2:OutAcno;", kConfirm, "822", wrapped, true});
  json warm = host.Receive(kReplyMs);
  if (!warm.contains("value")) return Fail("the warm-up call: " + warm.dump());
  std::printf("WARM %s\n", Hex(warm["value"]).c_str());
  const std::filesystem::path ready = Env("KOLVANE_PAGE_READY");
  for (auto until = Clock::now() + 60s; !std::filesystem::exists(ready) && Clock::now() < until;)
    std::this_thread::sleep_for(20ms);

  for (int i = 1; i < argc; ++i) {
    const std::vector<std::string> call = Split(argv[i]);
    if (call.size() < 2) return Fail(std::string("not a call: ") + argv[i]);
    send(call[0], Args(call[0], call[1] == "true", wrapped));
    const bool ends = call.size() > 2 && call[2] == "end";
    std::chrono::milliseconds endedAfter{0};
    int status = 0;
    if (ends) {
      AwaitDialog();
      const auto closed = Clock::now();
      status = host.CloseAndWait(10000);
      endedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);
    }
    // The reply of an operation that the end of input ended was written before the host left.
    json reply = host.Poll(ends ? 2000 : kReplyMs);
    if (!reply.contains("value") || !reply.contains("properties"))
      return Fail(call[0] + " gave " + reply.dump());
    std::printf("CALL %s %s\n", call[0].c_str(), Hex(reply["value"]).c_str());
    for (const char* name : kProperties) {
      const json& value = reply["properties"][name];
      std::printf("PROPERTY %s %s\n", name,
                  value.is_string() ? value.get<std::string>().c_str() : Hex(value).c_str());
    }
    if (ends) {
      std::printf("ENDED %d %lld\n", status, static_cast<long long>(endedAfter.count()));
      break;
    }
  }
  if (warm["value"] != static_cast<int32_t>(0x80110003))
    return Fail("the warm-up call gave " + Hex(warm["value"]));
  std::printf("PASS kolvane_host_page\n");
  return 0;
}
