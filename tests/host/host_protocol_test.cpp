// kolvane-host as a browser sees it: the framing, the requests and replies, and every error kind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "host_process.h"

namespace kolvane::test {
namespace {

using json = nlohmann::json;

// Several settings texts below spell this origin out again; they must change together with it.
constexpr const char* kOrigin = "https://bank.example";

// Each test gets a host of its own, so objects and ErrCode values left by one test cannot reach
// the next.
class HostProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = std::make_unique<SettingsFile>(
        "# test settings\nallowed_origins = https://bank.example http://localhost:8080\n"
        "code_page = 950\n");
    // The C locale fixes the language of the system's messages, whatever the test's own
    // environment says; SystemTextsFollowTheUsersLocale compares against it.
    host = std::make_unique<HostProcess>(std::map<std::string, std::string>{
        {"KOLVANE_CONFIG", settings->path()}, {"LC_ALL", "C"}, {"LANG", "C"}});
  }
  // Gives the new object's number, or -1 after noting a failure when the host refuses.
  int64_t Create() {
    json r =
        host->Call({{"id", 1}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}});
    EXPECT_TRUE(r.contains("object")) << r.dump();
    return r.value("object", int64_t{-1});
  }
  // Reads a property when `args` is left out, and puts a property or calls a method with them. A
  // braced list such as {v} becomes a JSON array of one element. The id is fixed at 7, which
  // whole-reply comparisons count on.
  json Member(int64_t object, const std::string& member, json args = json::array()) {
    return host->Call({{"id", 7}, {"object", object}, {"call", member}, {"args", args}});
  }
  // Declared before `host` so that it is destroyed after it: the host has ended by the time its
  // settings folder is removed.
  std::unique_ptr<SettingsFile> settings;
  std::unique_ptr<HostProcess> host;
};

TEST_F(HostProtocol, CreateChecksTheOriginExactly) {
  struct Case {
    const char* origin;
    const char* top = nullptr;  // the top-level page's origin; none: the frame is the page
    bool allowed;
  } cases[] = {
      {.origin = "https://bank.example", .allowed = true},
      {.origin = "https://BANK.example:443", .allowed = true},
      {.origin = "http://localhost:8080", .allowed = true},
      {.origin = "http://bank.example", .allowed = false},
      {.origin = "https://bank.example:8443", .allowed = false},
      {.origin = "https://evil.bank.example", .allowed = false},
      {.origin = "https://bank.example.evil", .allowed = false},
      {.origin = "http://localhost", .allowed = false},
      {.origin = "https://bank.example/path", .allowed = false},
      {.origin = "", .allowed = false},
      // Frames: the calling frame and the page on top both count.
      {.origin = "https://bank.example", .top = "http://localhost:8080", .allowed = true},
      {.origin = "https://bank.example", .top = "https://evil.example", .allowed = false},
      {.origin = "https://evil.example", .top = "https://bank.example", .allowed = false},
      {.origin = "https://bank.example", .top = "null", .allowed = false},
      {.origin = "https://bank.example", .top = "", .allowed = false},
  };
  for (const auto& c : cases) {
    // An empty `top` is not a null pointer, so it is sent as it stands; only a case without one
    // repeats its origin.
    const char* top = c.top ? c.top : c.origin;
    json r = host->Call({{"id", 3}, {"call", "create"}, {"origin", c.origin}, {"top_origin", top}});
    EXPECT_EQ(r["id"], 3);
    if (c.allowed) {
      // On a json that is not const, [] gives null for a missing key, so a wrong kind of reply
      // fails this check and does not throw.
      EXPECT_TRUE(r["object"].is_number_integer()) << c.origin << " in " << top << " " << r.dump();
    } else {
      EXPECT_EQ(r["error"]["code"], "origin-not-allowed")
          << c.origin << " in " << top << " " << r.dump();
    }
  }
}

TEST_F(HostProtocol, NewObjectHasInitialValues) {
  int64_t o = Create();
  // The whole reply is compared, so an extra or missing key fails too; the later checks look at
  // single fields.
  EXPECT_EQ(Member(o, "ErrCode"), (json{{"id", 7}, {"hresult", 0}, {"value", 0}}));
  // JSON has no hexadecimal: the reply carries 26367.
  EXPECT_EQ(Member(o, "FontColor")["value"], 0x000066FF);
  EXPECT_EQ(Member(o, "Issuer")["value"], "00000");
  for (const char* p : {"Comment", "OutAxno", "TrancNo", "TAC", "TACMAC", "PCode"}) {
    json r = Member(o, p);
    EXPECT_EQ(r["hresult"], 0) << p;
    EXPECT_EQ(r["value"], "") << p;
  }
}

TEST_F(HostProtocol, FontColorPutIsReadBackUnchanged) {
  int64_t o = Create();
  // -1 and INT32_MIN have the top bit set: a host that widened them as unsigned would give back
  // 4294967295 and 2147483648.
  for (int64_t v : {int64_t{0x00FF0000}, int64_t{-1}, int64_t{INT32_MIN}, int64_t{0}}) {
    // One argument makes this a put; the same call with none is the read.
    json put = Member(o, "FontColor", {v});
    EXPECT_EQ(put["hresult"], 0);
    // A put has nothing to return, so its reply lacks the key altogether.
    EXPECT_FALSE(put.contains("value"));
    EXPECT_EQ(Member(o, "FontColor")["value"], v);
  }
}

TEST_F(HostProtocol, GetErrMsgGivesTheComponentTexts) {
  int64_t o = Create();
  const std::pair<uint32_t, const char*> texts[] = {
      {0x80110001, "PCode 長度錯誤，資料長度大於 3"},
      {0x80110002, "建立智慧卡資源錯誤"},
      {0x80110003, "GenTAC字串中無法找到PCode字串"},
      {0x80110004, "GenTAC字串中無法找到OutAcno字串"},
      {0x80110005, "GenTAC 字串格式錯誤"},
      {0x80110006, "用戶取消選擇讀卡機"},
      {0x80110007, "選擇 MASTER FILE 失敗"},
      {0x80110008, "用戶密碼驗證失敗"},
      {0x80110009, "無法取得金融卡帳號資料"},
      {0x8011000A, "無法設定用戶資料"},
      {0x8011000B, "用戶取消確認資料"},
      {0x8011000C, "交易序號及TAC值產生失敗"},
      {0x8011000F, "用戶取消密碼驗證"},
      {0x80110010, "非登入時所使用卡片"},
      {0x80110011, "非登入時所使用Session"},
      // No text of their own, and the system has none either.
      {0x8011000D, ""},
      {0x8011000E, ""},
  };
  for (const auto& [code, text] : texts) {
    // Pages pass codes both as signed longs and in their unsigned spelling.
    json signedForm = Member(o, "GetErrMsg", {static_cast<int32_t>(code)});
    // For the first row, 0x80110001, this sends 2148597761, and the signed form above sends
    // -2146369535.
    json unsignedForm = Member(o, "GetErrMsg", {code});
    // Compared as UTF-8 bytes, although the settings name code page 950.
    EXPECT_EQ(signedForm["value"], text) << std::hex << code;
    EXPECT_EQ(unsignedForm["value"], text) << std::hex << code;
    EXPECT_EQ(signedForm["hresult"], 0);
  }
  // The full-width comma of the first text is U+FF0C.
  EXPECT_NE(Member(o, "GetErrMsg", {0x80110001})["value"].get<std::string>().find("\xEF\xBC\x8C"),
            std::string::npos);
  // Other codes come from the system table, line break included.
  for (uint32_t code : {0u, 2u, 87u, 0x80100001u, 0x80100069u, 0x80090005u}) {
    std::string t = Member(o, "GetErrMsg", {code})["value"];
    // Asks for at least one character before the line break. It must stop the test on failure:
    // with a shorter text, size() - 2 below would wrap round and substr would throw.
    ASSERT_GE(t.size(), 3u) << std::hex << code;
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n") << std::hex << code;
  }
  // A code that neither table knows gives an empty text, not an error reply.
  EXPECT_EQ(Member(o, "GetErrMsg", {0x12345678})["value"], "");
  // GetErrMsg leaves ErrCode alone.
  EXPECT_EQ(Member(o, "ErrCode")["value"], 0);
}

TEST_F(HostProtocol, SystemTextsFollowTheUsersLocale) {
  // The settings are those of the fixture's host, so only the locale differs. LC_ALL outranks LANG
  // and the other locale variables, so the environment the tests are run in does not matter.
  HostProcess chinese({{"KOLVANE_CONFIG", settings->path()}, {"LC_ALL", "zh_TW.UTF-8"}});
  json o =
      chinese.Call({{"id", 1}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}});
  json zh = chinese.Call(
      {{"id", 2}, {"object", o["object"]}, {"call", "GetErrMsg"}, {"args", {0x80100001}}});
  // Object numbers belong to one host process, so the fixture's host needs a create of its own.
  int64_t mine = Create();
  json en = Member(mine, "GetErrMsg", {0x80100001});
  EXPECT_NE(zh["value"], en["value"]);
  std::string zhText = zh["value"];
  // A first byte of 0x80 or more belongs to a multi-byte UTF-8 character, so the text does not
  // begin with an ASCII letter.
  EXPECT_TRUE(static_cast<unsigned char>(zhText[0]) >= 0x80) << zhText;
}

TEST_F(HostProtocol, ReleaseDestroysTheObject) {
  int64_t o = Create();
  // A release is answered with the id alone, without the hresult that member calls carry.
  EXPECT_EQ(host->Call({{"id", 9}, {"object", o}, {"call", "release"}}), (json{{"id", 9}}));
  EXPECT_EQ(Member(o, "ErrCode")["error"]["code"], "unknown-object");
  // A second release is refused like any other use of a dead number, not quietly accepted.
  EXPECT_EQ(host->Call({{"id", 10}, {"object", o}, {"call", "release"}})["error"]["code"],
            "unknown-object");
}

TEST_F(HostProtocol, EveryBadRequestGetsItsErrorAndTheHostGoesOn) {
  int64_t o = Create();
  // Does what HostProcess::Frame does, but from text: a json value could not hold the broken
  // bodies below.
  auto frame = [](const std::string& body) {
    auto n = static_cast<uint32_t>(body.size());
    return std::string(reinterpret_cast<const char*>(&n), 4) + body;
  };
  struct Case {
    std::string raw;
    json expectedId;
    const char* code;
  };
  const std::string obj = std::to_string(o);
  // A GetErrMsg whose one argument is `levels` arrays deep, inside the request and its "args".
  auto nested = [&obj](int id, int levels) {
    // `levels` comes on top of the two already open, the request and its "args": 62 makes 64 in
    // all and 63 makes 65. At 100,000 the body is about 200 KB, still under the limit of one
    // mebibyte on a frame, so it is refused for its depth and not for its size.
    return "{\"id\":" + std::to_string(id) + ",\"object\":" + obj +
           ",\"call\":\"GetErrMsg\",\"args\":[" + std::string(levels, '[') +
           std::string(levels, ']') + "]}";
  };
  // The error carries the request's id once an object with an id has been read, even when the rest
  // is wrong; text that does not parse, an array, or an object without an id gets null. In the
  // case of id 10, 8589934592 is 2 to the power 33, beyond both the signed and the unsigned 32-bit
  // spelling of a code. Object 999 in the case of id 6 was never created.
  std::vector<Case> cases = {
      {.raw = frame("{not json"), .expectedId = nullptr, .code = "malformed-json"},
      {.raw = frame("[1,2]"), .expectedId = nullptr, .code = "bad-request"},
      {.raw = frame("{\"call\":\"create\",\"origin\":\"https://bank.example\"}"),
       .expectedId = nullptr,
       .code = "bad-request"},
      {.raw = frame("{\"id\":4,\"call\":\"open-sesame\"}"),
       .expectedId = 4,
       .code = "unknown-call"},
      {.raw = frame("{\"id\":5,\"object\":" + obj + ",\"call\":\"Explode\",\"args\":[]}"),
       .expectedId = 5,
       .code = "unknown-member"},
      {.raw = frame("{\"id\":6,\"object\":999,\"call\":\"ErrCode\",\"args\":[]}"),
       .expectedId = 6,
       .code = "unknown-object"},
      {.raw = frame("{\"id\":7,\"object\":" + obj + ",\"call\":\"GetErrMsg\",\"args\":[]}"),
       .expectedId = 7,
       .code = "bad-arguments"},
      {.raw = frame("{\"id\":8,\"object\":" + obj + ",\"call\":\"GetErrMsg\",\"args\":[\"x\"]}"),
       .expectedId = 8,
       .code = "bad-arguments"},
      {.raw = frame("{\"id\":9,\"object\":" + obj + ",\"call\":\"GetErrMsg\",\"args\":[1.5]}"),
       .expectedId = 9,
       .code = "bad-arguments"},
      {.raw =
           frame("{\"id\":10,\"object\":" + obj + ",\"call\":\"GetErrMsg\",\"args\":[8589934592]}"),
       .expectedId = 10,
       .code = "bad-arguments"},
      {.raw = frame("{\"id\":11,\"object\":" + obj +
                    ",\"call\":\"Login\",\"args\":[\"00\",\"true\"]}"),
       .expectedId = 11,
       .code = "bad-arguments"},
      {.raw = frame("{\"id\":12,\"object\":" + obj + ",\"call\":\"ErrCode\",\"args\":[1]}"),
       .expectedId = 12,
       .code = "bad-arguments"},
      {.raw = frame("{\"id\":13,\"call\":\"create\"}"), .expectedId = 13, .code = "bad-arguments"},
      {.raw = frame("{\"id\":17,\"call\":\"create\",\"origin\":\"https://bank.example\"}"),
       .expectedId = 17,
       .code = "bad-arguments"},
      {.raw = frame("{\"id\":18,\"call\":\"create\",\"origin\":\"https://bank.example\","
                    "\"top_origin\":1}"),
       .expectedId = 18,
       .code = "bad-arguments"},
      {.raw = frame("{\"id\":14,\"object\":\"1\",\"call\":\"ErrCode\"}"),
       .expectedId = 14,
       .code = "bad-request"},
      {.raw = frame("{\"id\":15,\"object\":" + obj + ",\"call\":\"ErrCode\",\"args\":{}}"),
       .expectedId = 15,
       .code = "bad-arguments"},
      // A number far beyond any long, written as a float (the sanitized suite sees an unchecked
      // conversion of it).
      {.raw = frame("{\"id\":16,\"object\":" + obj +
                    ",\"call\":\"GetErrMsg\",\"args\":[4.29456e+20]}"),
       .expectedId = 16,
       .code = "bad-arguments"},
      // Nesting: 64 levels in all are a request like any other; one more, or 100,000 (200 KB,
      // which once overflowed the stack), is refused whole.
      {.raw = frame(nested(17, 62)), .expectedId = 17, .code = "bad-arguments"},
      {.raw = frame(nested(18, 63)), .expectedId = nullptr, .code = "malformed-json"},
      {.raw = frame(nested(19, 100000)), .expectedId = nullptr, .code = "malformed-json"},
      // A NUL byte: no JSON text (the parser would end there and serve what came before).
      {.raw = frame(std::string("{\"id\":20,\"call\":\"version\"}") + '\0' + "{"),
       .expectedId = nullptr,
       .code = "malformed-json"},
  };
  for (const auto& c : cases) {
    // All cases share one host, and the good request that ends each round also proves the framing
    // is in step: bytes left over from a bad frame would be taken for the next length.
    host->SendRaw(c.raw);
    json r = host->Receive();
    // substr leaves out the four length bytes and keeps the deeply nested bodies from flooding the
    // output.
    EXPECT_EQ(r["id"], c.expectedId) << c.raw.substr(4, 200);
    EXPECT_EQ(r["error"]["code"], c.code) << c.raw.substr(4, 200) << " -> " << r.dump();
    // Only the code is fixed for pages to compare; the wording of the message is left open.
    EXPECT_TRUE(r["error"]["message"].is_string());
    // The host keeps serving.
    EXPECT_EQ(Member(o, "ErrCode")["value"], 0);
  }
}

TEST_F(HostProtocol, AFrameOverOneMebibyteIsSkippedWhole) {
  int64_t o = Create();
  // 1,048,577 bytes, the smallest body over the limit. Spaces make an incomplete skip show: four
  // of them read as a length would announce 538,976,288 bytes, and the request at the end would
  // get no proper reply.
  std::string body(1024 * 1024 + 1, ' ');
  auto n = static_cast<uint32_t>(body.size());
  host->SendRaw(std::string(reinterpret_cast<const char*>(&n), 4) + body);
  json r = host->Receive();
  // No request was read from the frame, so there is no id to repeat.
  EXPECT_EQ(r["id"], nullptr);
  EXPECT_EQ(r["error"]["code"], "frame-too-large");
  EXPECT_EQ(Member(o, "Issuer")["value"], "00000");
}

TEST_F(HostProtocol, EndOfInputEndsTheHostCleanly) {
  // The object is left unreleased on purpose: the end of input must give status 0 even with one
  // alive.
  Create();
  EXPECT_EQ(host->CloseAndWait(), 0);
}

// A page learns only that the settings cannot be used, and only a page whose origin a line that
// could be read lists: every other page is refused as if the settings were good. The file, the
// line and the fault are for the host's standard error, and no text of a line is repeated
// anywhere.
TEST(HostSettings, UnusableSettingsGiveAFixedMessageAndTheReasonOnStandardError) {
  // Recognisable digits that the end of the loop looks for in the host's standard error.
  const std::string key = "00112233445566778899AABBCCDDEEFF";
  const std::string listed = std::string("allowed_origins = ") + kOrigin + "\n";
  struct Case {
    std::string content;
    std::string said;  // what standard error says after the file's path
    bool listed;       // whether kOrigin is told settings-invalid
  } cases[] = {
      {.content = "master_key = 0011\n" + listed,
       .said = ":1: master_key must be 32 hexadecimal digits",
       .listed = true},
      {.content = "# a misplaced '='\nmaster_key " + key + " =\n" + listed,
       .said = ":2: unknown key",
       .listed = true},
      {.content = "master_key: " + key + "\n" + listed,
       .said = ":1: expected 'key = value'",
       .listed = true},
      {.content = "pcsc_library = /dev/zero\n" + listed,
       .said = ":1: pcsc_library /dev/zero: refused: not a regular file",
       .listed = true},
      {.content = listed + "code_page = 0\n",
       .said = ":2: code_page must be a code page number such as 950",
       .listed = true},
      // The only line that lists the origin cannot be read, or no line does.
      {.content = std::string("allowed_origins = ") + kOrigin + " bank.example\n",
       .said = ":1: allowed_origins: word 2 is not an origin (scheme://host[:port])",
       .listed = false},
      {.content = "master_key = 0011\n",
       .said = ":1: master_key must be 32 hexadecimal digits",
       .listed = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    SettingsFile bad(c.content);
    HostProcess host({{"KOLVANE_CONFIG", bad.path()}});
    const json bank =
        host.Call({{"id", 1}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}});
    // The frame is listed but the page on top is not, and both must be before the state of the
    // settings is told.
    const json framed = host.Call(
        {{"id", 2}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", "https://x.example"}});
    const json other = host.Call({{"id", 3},
                                  {"call", "create"},
                                  {"origin", "https://x.example"},
                                  {"top_origin", "https://x.example"}});
    // A member call carries no origin to check, so it gets settings-invalid in every case, even
    // where the create was refused for its origin. No object exists either, yet that is not what
    // the reply says.
    const json member = host.Call({{"id", 4}, {"object", 1}, {"call", "ErrCode"}});
    EXPECT_EQ(bank["error"]["code"], c.listed ? "settings-invalid" : "origin-not-allowed");
    EXPECT_EQ(framed["error"]["code"], "origin-not-allowed");
    EXPECT_EQ(other["error"]["code"], "origin-not-allowed");
    EXPECT_EQ(member["error"]["code"], "settings-invalid");
    // One sentence for all cases, so a page cannot tell one fault from another.
    const char* fixed = "the host's settings cannot be used; its standard error says why";
    EXPECT_EQ(member["error"]["message"], fixed);
    if (c.listed) {
      EXPECT_EQ(bank["error"]["message"], fixed);
    }
    // Unusable settings still end in status 0. Waiting here also makes sure that standard error is
    // complete before it is read.
    EXPECT_EQ(host.CloseAndWait(), 0);
    const std::string said = host.ErrorOutput();
    EXPECT_NE(said.find(bad.path() + c.said), std::string::npos) << said;
    // Looks for each of the key's eight groups of four digits, so that quoting part of it fails
    // too. The first group, 0011, is also the whole value of the short master_key cases.
    for (size_t i = 0; i + 4 <= key.size(); i += 4)
      EXPECT_EQ(said.find(key.substr(i, 4)), std::string::npos) << said;
  }
}

// Settings that cannot be trusted are not read at all: no page is told they cannot be used.
TEST(HostSettings, AnUntrustedSettingsFileTellsNoPageItsState) {
  SettingsFile settings(std::string("allowed_origins = ") + kOrigin + "\n");
  // The content is good and only the mode is at fault, so it must change before the host starts;
  // with 0600 this create would succeed.
  ASSERT_EQ(chmod(settings.path().c_str(), 0666), 0);
  HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
  json r = host.Call({{"id", 1}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}});
  // The origin is listed, yet the answer is the one an unlisted page gets.
  EXPECT_EQ(r["error"]["code"], "origin-not-allowed") << r.dump();
  EXPECT_EQ(host.CloseAndWait(), 0);
  // The path on standard error is what leads the user to the file.
  EXPECT_NE(host.ErrorOutput().find(settings.path()), std::string::npos) << host.ErrorOutput();
}

// DigestWinSCard digests the configured PC/SC library file.
class HostDigest : public ::testing::TestWithParam<size_t> {};

// Takes the expected digest from the system's sha1sum, so the host is not checked against code of
// its own. A failure gives an empty string, which equals no digest.
std::string Sha1Sum(const std::string& path) {
  std::string cmd = "sha1sum '" + path + "'";
  // pclose runs on every way out, the early return included, and reaps the command; a null pointer
  // is not passed to it.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char buf[128] = {};
  if (!p || !fgets(buf, sizeof(buf), p.get())) return {};
  // The line starts with the 40 hexadecimal digits; the file's name after them is dropped.
  std::string hex(buf, 40);
  for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hex;
}

TEST_P(HostDigest, EqualsSha1sumInUpperCase) {
  SettingsFile settings("allowed_origins = https://bank.example\n");
  std::string lib = settings.folder() + "/libfake.so";
  {
    // Seeded with the size, so each run digests the same bytes and a failure can be repeated.
    std::mt19937 gen(static_cast<unsigned>(GetParam()));
    // Closed with this block, before the host and sha1sum read the file: otherwise the last bytes
    // could still be in the buffer.
    std::ofstream out(lib, std::ios::binary);
    for (size_t i = 0; i < GetParam(); ++i) out.put(static_cast<char>(gen()));
  }
  // Appended, because the library's path is known only once SettingsFile has made its folder; the
  // host reads the file after this.
  std::ofstream(settings.path(), std::ios::app) << "pcsc_library = " << lib << "\n";
  HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
  json o = host.Call({{"id", 1}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}});
  json r = host.Call({{"id", 2}, {"object", o["object"]}, {"call", "DigestWinSCard"}});
  EXPECT_EQ(r["hresult"], 0);
  // `value` says whether the digest was made, and the digest itself comes in `out`.
  EXPECT_EQ(r["value"], true);
  EXPECT_EQ(r["out"], Sha1Sum(lib));
  if (GetParam() == 0) {
    // The SHA-1 of no bytes at all, written out so that this case does not rest on sha1sum alone.
    EXPECT_EQ(r["out"], "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  }
  json err = host.Call({{"id", 3}, {"object", o["object"]}, {"call", "ErrCode"}});
  EXPECT_EQ(err["value"], 0);
}

// Around the digest's 8192-byte reads: none, one byte, one short, exact, one over, three reads.
const size_t kFileSizes[] = {0, 1, 8191, 8192, 8193, 3 * 8192};

// Makes one test per size, named by its place in the list: the one ending in /2 is 8191 bytes.
INSTANTIATE_TEST_SUITE_P(FileSizes, HostDigest, ::testing::ValuesIn(kFileSizes));

TEST(HostDigestMissing, AMissingFileGivesFalseAndErrCode2) {
  // The library is already missing when the settings are read, and the create must still work:
  // only the digest call reports it.
  SettingsFile settings(
      "allowed_origins = https://bank.example\npcsc_library = /nonexistent/libpcsclite.so.1\n");
  HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
  json o = host.Call({{"id", 1}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}});
  json r = host.Call({{"id", 2}, {"object", o["object"]}, {"call", "DigestWinSCard"}});
  // The failure shows in `value` and ErrCode; the call itself still counts as done.
  EXPECT_EQ(r["hresult"], 0);
  EXPECT_EQ(r["value"], false);
  // Holds for a null `out` and for a reply without one.
  EXPECT_EQ(r["out"], nullptr);
  // 2 is the system's code for a file that was not found.
  EXPECT_EQ(host.Call({{"id", 3}, {"object", o["object"]}, {"call", "ErrCode"}})["value"], 2);
}

// The library is checked again where it is read: one put in place after the settings were read
// is digested only if it could have been configured.
TEST(HostDigestRefused, ALibraryThatCannotBeTrustedIsNotRead) {
  struct Case {
    const char* name;
    // Puts the library in place once the host is running. A plain function pointer is enough
    // because the lambdas capture nothing.
    void (*make)(const std::string& path);
  } cases[] = {
      {.name = "world-writable",
       .make =
           [](const std::string& path) {
             std::ofstream(path) << "code";
             // The mode is set after the stream has closed, and explicitly, since the umask would
             // hold back write permission for others.
             chmod(path.c_str(), 0666);
           }},
      {.name = "a link to an endless device",
       .make = [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile settings("allowed_origins = https://bank.example\n");
    const std::string lib = settings.folder() + "/libpcsc.so";
    std::ofstream(settings.path(), std::ios::app) << "pcsc_library = " << lib << "\n";
    HostProcess host({{"KOLVANE_CONFIG", settings.path()}});
    json o =
        host.Call({{"id", 1}, {"call", "create"}, {"origin", kOrigin}, {"top_origin", kOrigin}});
    // Comes after the create, whose reply shows that the host has already read its settings; at
    // that time no file stood at this path.
    c.make(lib);
    // Ten seconds in place of the usual sixty: a host that followed the link would read /dev/zero
    // without end, and the test should fail soon.
    json r = host.Call({{"id", 2}, {"object", o["object"]}, {"call", "DigestWinSCard"}}, 10000);
    EXPECT_EQ(r["value"], false) << r.dump();
    // A refused library is told apart from a missing one, which gives 2.
    EXPECT_EQ(host.Call({{"id", 3}, {"object", o["object"]}, {"call", "ErrCode"}})["value"],
              5);  // access denied
    EXPECT_EQ(host.CloseAndWait(), 0);
    // Only the path and the start of the message are compared, as the reason after it differs
    // between the cases.
    EXPECT_NE(host.ErrorOutput().find(lib + ": refused: "), std::string::npos)
        << host.ErrorOutput();
  }
}

}  // namespace
}  // namespace kolvane::test
