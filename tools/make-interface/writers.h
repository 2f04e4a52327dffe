#pragma once
#include <string>
#include <vector>

#include "interface_description.h"

namespace kolvane::tools {

// Each writer gives the text of one generated file (C++) or block (the page library's), from
// the members in their IDL order.

// CVorn's declarations of the members in the component's types, as a macro for its class.
std::string ComponentDeclarations(const std::vector<Member>& members);
// VornObject's overriding declarations, as a macro for its class.
std::string ComDeclarations(const std::vector<Member>& members);
// VornObject's definitions that hand each call on to CVorn.
std::string ComDefinitions(const std::vector<Member>& members);
// The host's table of members and the function that writes the properties.
std::string HostTable(const std::vector<Member>& members);

// The members of the page library's class (kolvane.js) and of its type (kolvane.d.ts).
std::string PageMembers(const std::vector<Member>& members);
std::string PageTypes(const std::vector<Member>& members);

// A member's name in C++: get_ and put_ before a property's.
std::string CppName(const Member& m);

}  // namespace kolvane::tools
