#include <stdexcept>

#include "writers.h"

namespace kolvane::tools {
namespace {

std::string ScriptType(Type type) {
  switch (type) {
    case Type::Bstr:
      return "string";
    case Type::Bool:
      return "boolean";
    default:
      return "number";
  }
}

std::vector<std::string> Names(const std::vector<Parameter>& params, bool typed) {
  std::vector<std::string> names;
  for (const Parameter& p : params)
    names.push_back(p.name + (typed ? ": " + ScriptType(p.type) : ""));
  return names;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
  return list;
}

// The blocks' lines stay within the tree's 100 columns: the class's members are indented by
// four, the interface's by two.
constexpr size_t kMembersWidth = 96;
constexpr size_t kTypesWidth = 98;

// head + the items + tail, on as many lines as the width needs, the items after the first line
// lined up under the first item.
std::string Wrapped(const std::string& head, const std::vector<std::string>& items,
                    const std::string& tail, size_t width) {
  std::string text = head;
  size_t column = head.size();
  for (size_t i = 0; i < items.size(); ++i) {
    std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    size_t needed = item.size() + (i + 1 < items.size() ? 0 : tail.size());
    if (i > 0 && column + 1 + needed > width) {
      text += '\n';
      text.append(head.size(), ' ');
      column = head.size();
    } else if (i > 0) {
      text += " ";
      ++column;
    }
    text += item;
    column += item.size();
  }
  return text + tail;
}

// A call's argument list: on the line when it fits, else on a line of its own.
std::string Arguments(const std::string& head, const std::vector<std::string>& items,
                      const std::string& tail) {
  std::string line = head + Joined(items) + tail;
  if (line.size() <= kMembersWidth) return line;
  return head + "\n    " + Joined(items) + ",\n  " + tail;
}

// What a method's promise resolves to: its value, or with an [out] VARIANT both.
const char* kOutResult = "{ value: string | null; retval: boolean }";

std::string ResultType(const Member& m) {
  if (m.Out()) return kOutResult;
  if (!m.Retval()) throw std::runtime_error(m.name + ": a method without a value");
  return ScriptType(m.Retval()->type);
}

}  // namespace

std::string PageMembers(const std::vector<Member>& members) {
  std::string text = "static #propertyTypes = Object.freeze({";
  bool first = true;
  for (const Member& m : members) {
    if (m.kind != Kind::PropertyGet) continue;
    text += std::string(first ? "" : ",") + "\n  " + m.name + ": \"" +
            ScriptType(m.Retval()->type) + "\"";
    first = false;
  }
  text += ",\n});\n";
  bool afterGetter = false;
  for (const Member& m : members) {
    const std::vector<Parameter> inputs = m.Inputs();
    const std::vector<std::string> names = Names(inputs, false);
    const std::string args = Joined(names);
    // Getters stand together, one a line.
    if (!(afterGetter && m.kind == Kind::PropertyGet)) text += "\n";
    afterGetter = m.kind == Kind::PropertyGet;
    if (m.kind == Kind::PropertyGet) {
      text += "get " + m.name + "() { return this.#properties." + m.name + "; }\n";
    } else if (m.kind == Kind::PropertyPut) {
      text += "set " + m.name + "(" + args + ") {\n  this.#assign(\"" + m.name + "\", " + args +
              ");\n}\n\nset" + m.name + "(" + args + ") {\n  return this.#put(\"" + m.name +
              "\", " + args + ");\n}\n";
    } else if (m.Out()) {
      text += "async " + m.name + "(" + args + ") {\n  const reply = await this.#call(\"" + m.name +
              "\", [" + args + "]);\n" +
              "  return { value: reply.out ?? null, retval: reply.value === true };\n}\n";
    } else {
      text += m.name + "(" + args + ") {\n" +
              Arguments("  return this.#operation(\"" + m.name + "\", [", names, "]);") + "\n}\n";
    }
  }
  return text;
}

std::string PageTypes(const std::vector<Member>& members) {
  std::string text;
  for (const Member& m : members) {
    const std::vector<Parameter> inputs = m.Inputs();
    if (m.comment.size() == 1) text += "/** " + m.comment[0] + " */\n";
    if (m.comment.size() > 1) {
      text += "/**\n";
      for (const std::string& line : m.comment)
        text += " *" + (line.empty() ? "" : " " + line) + "\n";
      text += " */\n";
    }
    if (m.kind == Kind::PropertyGet) {
      text += std::string(Settable(members, m.name) ? "" : "readonly ") + m.name + ": " +
              ScriptType(m.Retval()->type) + ";\n";
    } else if (m.kind == Kind::PropertyPut) {
      text += Wrapped("set" + m.name + "(", Names(inputs, true), "): Promise<void>;", kTypesWidth) +
              "\n";
    } else {
      text += Wrapped(m.name + "(", Names(inputs, true), "): Promise<" + ResultType(m) + ">;",
                      kTypesWidth) +
              "\n";
    }
  }
  return text;
}

}  // namespace kolvane::tools
