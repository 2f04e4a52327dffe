#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "component/vorn.h"

namespace kolvane::host {

// The objects of one browser connection and the requests that reach them, served one at a time.
class HostSession {
 public:
  // `settingsError` non-empty: the settings could not be read and every request gets that error.
  HostSession(const ComponentEnvironment& env, std::string settingsError);
  ~HostSession();

  // One request frame in, one reply out.
  nlohmann::json Handle(const std::string& frame);
  // The reply to a frame over the size limit.
  static nlohmann::json FrameTooLarge();
  // Releases every object, closing what it holds on the card.
  void ReleaseAll();

 private:
  nlohmann::json Serve(const nlohmann::json& request, const nlohmann::json& id);

  const ComponentEnvironment m_env;
  std::string m_settingsError;
  std::map<int64_t, std::unique_ptr<CVorn>> m_objects;
  int64_t m_nextObject = 1;
};

nlohmann::json ErrorReply(const nlohmann::json& id, const std::string& code,
                          const std::string& message);

}  // namespace kolvane::host
