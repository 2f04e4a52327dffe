// The host's request decoding: one frame's JSON, before and after an object exists, against
// an object whose PC/SC library cannot load and whose every dialog is cancelled, so that
// every member runs to its error without a card.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "card/winscard_binding.h"
#include "component/vorn.h"
#include "dialogs/dialog_runner.h"
#include "fuzz_support.h"
#include "host/host_session.h"
#include "host/request_json.h"
#include "platform/settings.h"
#include "platform/system_texts.h"
#include "support/cancelling_dialogs.h"

using namespace kolvane;

namespace {

platform::Settings FuzzSettings() {
  platform::Settings settings;
  settings.file = "/nonexistent/kolvane.conf";
  settings.pcscLibrary = "/nonexistent/libpcsclite.so.1";
  settings.allowedOrigins = {"https://bank.example"};
  platform::MasterKeyBytes key;
  base::HexToBytes("0123456789ABCDEFFEDCBA9876543210", key.data(), key.size());
  settings.masterKey = key;
  return settings;
}

// How deep the text nests arrays and objects, counted on the text itself (outside strings), so
// that the host's bound is checked at depths far too small to overflow a stack.
int TextDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

void CheckReply(const std::string& frame, const nlohmann::json& reply) {
  KOLVANE_FUZZ_CHECK(reply.is_object() && reply.contains("id"));
  if (TextDepth(frame) > host::kMaxJsonDepth) {
    const auto error = reply.find("error");
    KOLVANE_FUZZ_CHECK(error != reply.end() && error->is_object() &&
                       error->value("code", "") == "malformed-json");
  }
  // Replies go out as the host sends them.
  reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const platform::Settings settings = FuzzSettings();
  static const auto texts = platform::MakeSystemTexts(false);
  static kolvane::test::CancellingDialogs dialogs;
  static card::WinSCardBinding binding;
  const ComponentEnvironment env{fuzz::Cp950(), *texts, settings, dialogs, binding};

  const std::string frame(reinterpret_cast<const char*>(data), size);
  host::HostSession session(env, false);
  CheckReply(frame, session.Handle(frame));
  const nlohmann::json created = session.Handle(
      R"({"id":1,"call":"create","origin":"https://bank.example","top_origin":"https://bank.example"})");
  KOLVANE_FUZZ_CHECK(created.value("object", 0) >= 1);
  CheckReply(frame, session.Handle(frame));
  session.ReleaseAll();
  return 0;
}
