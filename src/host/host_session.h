#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "component/vorn.h"
#include "host/request_queue.h"

namespace kolvane::host {

// The objects of one browser connection and the requests that reach them, served one at a time.
class HostSession {
 public:
  // The most objects one connection may hold at a time.
  static constexpr size_t kMaxObjects = 256;

  // `settingsInvalid`: the settings could not be used. A create whose origins the readable
  // allowed_origins lines list, and every request but create, gets settings-invalid with a fixed
  // message (the reason is for the host's standard error only); other creates origin-not-allowed.
  HostSession(const ComponentEnvironment& env, bool settingsInvalid);
  ~HostSession();

  // One request frame in, one reply out.
  nlohmann::json Handle(const std::string& frame);
  // The reply to a frame that the request queue does not take: frame-too-large, or busy.
  static nlohmann::json Refusal(const RequestQueue::Item& item);
  // Releases every object, closing what it holds on the card.
  void ReleaseAll();
  // `f` runs, with the member's name, before each operation (GenerateTAC, Login, Transact: the
  // calls that show dialogs and wait on the card) is served.
  void OnOperation(std::function<void(const std::string&)> f) { m_onOperation = std::move(f); }

 private:
  nlohmann::json Serve(const nlohmann::json& request, const nlohmann::json& id);
  nlohmann::json Create(const nlohmann::json& request, const nlohmann::json& id);

  const ComponentEnvironment m_env;
  bool m_settingsInvalid;
  std::map<int64_t, std::unique_ptr<CVorn>> m_objects;
  int64_t m_nextObject = 1;
  std::function<void(const std::string&)> m_onOperation;
};

nlohmann::json ErrorReply(const nlohmann::json& id, const std::string& code,
                          const std::string& message);

}  // namespace kolvane::host
