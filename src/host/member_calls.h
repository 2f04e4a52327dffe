#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "component/vorn.h"

namespace kolvane::host {

// A request the host cannot serve: the code and message of its error reply.
struct CallError {
  std::string code;
  std::string message;
};

// Calls the IVorn member `member` on `object` with the JSON `args` and fills the reply's
// "hresult", "value", "out" and "properties". A member the object lacks or arguments of the
// wrong number or type give a CallError instead, and nothing is called.
std::optional<CallError> CallMember(CVorn& object, const std::string& member,
                                    const nlohmann::json& args, nlohmann::json& reply);

// The JSON arguments of `member` from command-line words, each read as its parameter's type
// wants: a string as given ("null" for an absent one), true/false, or a decimal or 0x number.
std::optional<CallError> ArgumentsFromWords(const std::string& member,
                                            const std::vector<std::string>& words,
                                            nlohmann::json& args);

// The property values of `object` as they stand.
nlohmann::json Properties(const CVorn& object);

}  // namespace kolvane::host
