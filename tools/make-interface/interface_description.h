#pragma once
#include <string>
#include <vector>

namespace kolvane::tools {

// The automation types IVorn's members use.
enum class Type { Bstr, Bool, Long, Variant };

struct Parameter {
  std::string name;
  Type type = Type::Long;
  bool out = false;     // [out]: written through a pointer
  bool retval = false;  // [out, retval]: the script's value of the call
};

enum class Kind { Method, PropertyGet, PropertyPut };

// One entry of the interface, as the IDL declares it.
struct Member {
  std::string name;
  Kind kind = Kind::Method;
  int dispid = 0;
  std::vector<Parameter> params;
  // The // comment lines right above the member in the IDL, without their slashes: what the
  // page library's types say of it.
  std::vector<std::string> comment;

  // The parameters a script passes.
  std::vector<Parameter> Inputs() const;
  // The [out] parameter that is not the value, if any.
  const Parameter* Out() const;
  // The [out, retval] parameter, if any.
  const Parameter* Retval() const;
  // A method whose value is a long is a card operation: the value is its result code, and the
  // object's properties change with it.
  bool Operation() const;
};

// The members of `interfaceName` in the IDL text, in their order there (the vtable's order).
// Throws std::runtime_error naming the line of anything it cannot read.
std::vector<Member> ReadInterface(const std::string& idl, const std::string& interfaceName);

// Whether a property of that name can also be set.
bool Settable(const std::vector<Member>& members, const std::string& name);

}  // namespace kolvane::tools
