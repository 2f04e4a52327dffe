#include "host/request_json.h"

namespace kolvane::host {

using json = nlohmann::json;

json ParseFrameJson(std::string_view frame) {
  // JSON text holds no NUL byte (in a string it is escaped), and the parser takes one for the end
  // of its input: what followed would go unread.
  if (frame.find('\0') != std::string_view::npos) return json(json::value_t::discarded);
  bool tooDeep = false;
  // `depth` counts the arrays and objects around the one starting; a refused one is skipped
  // whole, so the parse goes on in constant space and only the flag tells.
  auto bound = [&tooDeep](int depth, json::parse_event_t event, json&) {
    const bool starts =
        event == json::parse_event_t::array_start || event == json::parse_event_t::object_start;
    if (starts && depth >= kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  json value = json::parse(frame, bound, false);
  if (tooDeep) return json(json::value_t::discarded);
  return value;
}

}  // namespace kolvane::host
