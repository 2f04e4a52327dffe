/*
 * Turns a request frame into a reply: Handle parses it and requires an integer id, then Serve
 * routes it by call name, to Create for a new object or to CallMember for a member of an existing
 * one. Objects live in a map under the handle that create returned, until a release, ReleaseAll or
 * the destructor removes them. Requests that cannot be served get an error reply, with a null id
 * when none could be read.
 */
#include "host/host_session.h"

#include "host/member_calls.h"
#include "host/request_json.h"
#include "platform/origin.h"

namespace kolvane::host {

using json = nlohmann::json;

json ErrorReply(const json& id, const std::string& code, const std::string& message) {
  return json{{"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

namespace {

// The request's integer "id", else null.
json IdOf(const json& request) {
  // Refusal passes in a frame whose form nobody has checked, so anything but an object has to give
  // null here.
  if (!request.is_object()) return nullptr;
  auto it = request.find("id");
  return it != request.end() && it->is_number_integer() ? *it : json(nullptr);
}

json SettingsInvalidReply(const json& id) {
  return ErrorReply(id, "settings-invalid",
                    "the host's settings cannot be used; its standard error says why");
}

// The request's `field`, when it is a string.
const std::string* StringField(const json& request, const char* field) {
  // The pointer refers into `request` and is good only as long as that is; null covers both a
  // missing field and one of another type.
  auto it = request.find(field);
  return it != request.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

HostSession::HostSession(const ComponentEnvironment& env, bool settingsInvalid)
    : m_env(env), m_settingsInvalid(settingsInvalid) {}

HostSession::~HostSession() { ReleaseAll(); }

void HostSession::ReleaseAll() {
  // Sessions are closed while their objects still exist, and only then are the objects destroyed.
  // A second call finds an empty map, so the destructor may follow an explicit ReleaseAll.
  for (auto& [id, object] : m_objects) object->CloseLoginSession();
  m_objects.clear();
}

json HostSession::Refusal(const RequestQueue::Item& item) {
  // No id is looked for in an oversized frame, so this reply carries null.
  if (item.status == FrameStatus::TooLarge)
    return ErrorReply(nullptr, "frame-too-large", "a message may hold at most 1 MiB");
  return ErrorReply(IdOf(ParseFrameJson(item.frame)), "busy",
                    std::to_string(RequestQueue::kMaxWaitingFrames) + " requests or " +
                        std::to_string(RequestQueue::kMaxWaitingBytes >> 20) +
                        " MiB are waiting; send the request again later");
}

json HostSession::Handle(const std::string& frame) {
  json request = ParseFrameJson(frame);
  if (request.is_discarded())
    return ErrorReply(
        nullptr, "malformed-json",
        "not a JSON text nesting at most " + std::to_string(kMaxJsonDepth) + " levels");
  if (!request.is_object()) return ErrorReply(nullptr, "bad-request", "a request is a JSON object");
  json id = IdOf(request);
  if (id.is_null()) return ErrorReply(nullptr, "bad-request", "\"id\" must be an integer");
  return Serve(request, id);
}

// The calling frame and the page on top of it must both be of allowed origins: an allowed page
// framed by any other site would have its dialogs come up over that site.
json HostSession::Create(const json& request, const json& id) {
  const std::string* origin = StringField(request, "origin");
  const std::string* topOrigin = StringField(request, "top_origin");
  if (!origin || !topOrigin)
    return ErrorReply(id, "bad-arguments", "create needs \"origin\" and \"top_origin\" strings");
  const auto& allowed = m_env.settings.allowedOrigins;
  if (!platform::OriginAllowed(*origin, allowed))
    return ErrorReply(id, "origin-not-allowed",
                      "the origin '" + *origin + "' may not create the object");
  if (!platform::OriginAllowed(*topOrigin, allowed))
    return ErrorReply(id, "origin-not-allowed",
                      "the object may not be created in a page of another origin");
  if (m_settingsInvalid) return SettingsInvalidReply(id);
  // Tested before the insertion: with 256 objects held, the next create is refused and the map
  // stays as it was.
  if (m_objects.size() >= kMaxObjects)
    return ErrorReply(id, "too-many-objects",
                      "a connection holds at most " + std::to_string(kMaxObjects) +
                          " objects; release one first");
  // Handles count up from 1 and are not reused after a release, so a stale handle gets
  // unknown-object instead of reaching a newer object.
  const int64_t handle = m_nextObject++;
  m_objects.emplace(handle, std::make_unique<CVorn>(m_env));
  return json{{"id", id}, {"object", handle}};
}

json HostSession::Serve(const json& request, const json& id) {
  auto call = request.find("call");
  if (call == request.end() || !call->is_string())
    return ErrorReply(id, "bad-request", "\"call\" must be a string");
  const std::string name = call->get<std::string>();
  auto objectField = request.find("object");
  // Only a page whose origins the settings list may learn that they cannot be used; every other
  // page is refused as if they could.
  if (name == "create" && objectField == request.end()) return Create(request, id);
  // A create that carries an "object" also lands here, since Create is taken only without one.
  if (m_settingsInvalid) return SettingsInvalidReply(id);
  if (name == "version" && objectField == request.end())
    return json{{"id", id}, {"version", KOLVANE_VERSION}};
  if (objectField == request.end())
    return ErrorReply(id, "unknown-call", "unknown call '" + name + "'");

  if (!objectField->is_number_integer())
    return ErrorReply(id, "bad-request", "\"object\" must be an integer");
  auto found = m_objects.find(objectField->get<int64_t>());
  if (found == m_objects.end())
    return ErrorReply(id, "unknown-object", "no object " + objectField->dump());
  if (name == "release") {
    // The session is closed before erase destroys the object; `found` is invalid afterwards.
    found->second->CloseLoginSession();
    m_objects.erase(found);
    return json{{"id", id}};
  }
  if (name == "create") return ErrorReply(id, "bad-request", "create takes no \"object\"");
  // The hook runs once the object is known to exist but before the arguments are checked, so an
  // operation refused for bad arguments has already triggered it.
  if (m_onOperation && (name == "GenerateTAC" || name == "Login" || name == "Transact"))
    m_onOperation(name);
  json reply{{"id", id}};
  auto args = request.find("args");
  // Missing args are passed as null, which counts as no arguments. CallMember adds its results
  // beside the id; on an error that reply is dropped for a new one.
  if (auto error = CallMember(*found->second, name, args == request.end() ? json() : *args, reply))
    return ErrorReply(id, error->code, error->message);
  return reply;
}

}  // namespace kolvane::host
