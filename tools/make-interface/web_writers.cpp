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

std::string Names(const std::vector<Parameter>& params, bool typed) {
  std::string list;
  for (const Parameter& p : params) {
    if (!list.empty()) list += ", ";
    list += p.name + (typed ? ": " + ScriptType(p.type) : "");
  }
  return list;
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
    const std::string args = Names(inputs, false);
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
      text += m.name + "(" + args + ") {\n  return this.#operation(\"" + m.name + "\", [" + args +
              "]);\n}\n";
    }
  }
  return text;
}

std::string PageTypes(const std::vector<Member>& members) {
  std::string text;
  for (const Member& m : members) {
    const std::vector<Parameter> inputs = m.Inputs();
    if (m.kind == Kind::PropertyGet) {
      text += std::string(Settable(members, m.name) ? "" : "readonly ") + m.name + ": " +
              ScriptType(m.Retval()->type) + ";\n";
    } else if (m.kind == Kind::PropertyPut) {
      text += "set" + m.name + "(" + Names(inputs, true) + "): Promise<void>;\n";
    } else {
      text += m.name + "(" + Names(inputs, true) + "): Promise<" + ResultType(m) + ">;\n";
    }
  }
  return text;
}

}  // namespace kolvane::tools
