/*
 * Reads one interface out of an IDL text and returns its members in the order they are declared.
 * The text is first split into tokens, each with its line and the comment above it; a reader then
 * walks them once, front to back, and small functions each consume one construct. Just a narrow
 * subset of IDL is accepted, and whatever falls outside it throws, so a caller gets either the
 * full list or none.
 */
#include "interface_description.h"

#include <cctype>
#include <stdexcept>

namespace kolvane::tools {
namespace {

struct Token {
  std::string text;
  int line = 0;
  std::vector<std::string> comment;  // the // lines right above it
};

// Words (identifiers, numbers, the GUIDs' placeholders) and single punctuation marks; comments
// and string literals' contents are not needed and strings stay one token.
std::vector<Token> Tokens(const std::string& idl) {
  std::vector<Token> tokens;
  std::vector<std::string> comment;
  int line = 1;
  int commentLine = 0;  // the line of the last // comment
  // Adds a token with the comment that ends on the line above. A comment that shares its line with
  // an earlier token, as in "long a; // x", is not given to the token on the next line. Only the
  // first token of a line gets the comment, since the list is emptied afterwards.
  auto push = [&](std::string text) {
    // Only comment lines that run straight into the token are its own.
    if (commentLine != line - 1 || (!tokens.empty() && tokens.back().line >= commentLine))
      comment.clear();
    tokens.push_back({std::move(text), line, std::move(comment)});
    comment.clear();
  };
  for (size_t i = 0; i < idl.size();) {
    char c = idl[i];
    // Counted before the branches, because a // comment stops in front of its line break and
    // leaves it for this test.
    if (c == '\n') ++line;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (idl.compare(i, 2, "//") == 0) {
      size_t end = idl.find('\n', i);
      if (end == std::string::npos) end = idl.size();
      if (commentLine != line - 1) comment.clear();
      std::string text = idl.substr(i + 2, end - i - 2);
      comment.push_back(text.starts_with(' ') ? text.substr(1) : text);
      commentLine = line;
      i = end;
    } else if (idl.compare(i, 2, "/*") == 0) {
      size_t end = idl.find("*/", i + 2);
      if (end == std::string::npos) throw std::runtime_error("unterminated comment");
      for (size_t j = i; j < end; ++j) line += idl[j] == '\n';
      i = end + 2;
    } else if (c == '"') {
      size_t end = idl.find('"', i + 1);
      if (end == std::string::npos) throw std::runtime_error("unterminated string");
      push(idl.substr(i, end + 1 - i));
      i = end + 1;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@') {
      size_t end = i;
      // A hyphen continues a word but does not start one, so a GUID stays one token. A dot always
      // splits: "1.0" becomes three tokens.
      while (end < idl.size() && (std::isalnum(static_cast<unsigned char>(idl[end])) ||
                                  idl[end] == '_' || idl[end] == '@' || idl[end] == '-'))
        ++end;
      push(idl.substr(i, end - i));
      i = end;
    } else {
      push(std::string(1, c));
      ++i;
    }
  }
  return tokens;
}

// A cursor over the tokens that moves only forward. Peek gives an empty string at the end, which
// no token can be, so Take and Expect simply fail to match there, while Next throws.
class Reader {
 public:
  explicit Reader(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

  bool AtEnd() const { return m_at >= m_tokens.size(); }
  const std::vector<std::string>& Comment() const { return m_tokens.at(m_at).comment; }
  const std::string& Peek() const {
    static const std::string end;
    return AtEnd() ? end : m_tokens[m_at].text;
  }
  std::string Next() {
    if (AtEnd()) throw std::runtime_error("unexpected end of the IDL");
    return m_tokens[m_at++].text;
  }
  void Expect(const std::string& text) {
    if (Peek() != text) Fail("expected '" + text + "', found '" + Peek() + "'");
    ++m_at;
  }
  bool Take(const std::string& text) {
    if (Peek() != text) return false;
    ++m_at;
    return true;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    // The line is that of the next unread token, or of the last token once all are read.
    int line = AtEnd() ? (m_tokens.empty() ? 0 : m_tokens.back().line) : m_tokens[m_at].line;
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
  }
  // Moves past `a` followed by `b`; false when the pair does not occur.
  bool SkipTo(const std::string& a, const std::string& b) {
    for (; m_at + 1 < m_tokens.size(); ++m_at) {
      if (m_tokens[m_at].text == a && m_tokens[m_at + 1].text == b) {
        m_at += 2;
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<Token> m_tokens;
  size_t m_at = 0;
};

// One attribute list "[a, b(x), ...]": each name with the text of its argument, if any.
std::vector<std::pair<std::string, std::string>> Attributes(Reader& r) {
  std::vector<std::pair<std::string, std::string>> attributes;
  r.Expect("[");
  while (!r.Take("]")) {
    std::string name = r.Next();
    std::string argument;
    if (r.Take("(")) {
      for (int depth = 1;;) {
        std::string t = r.Next();
        if (t == "(") ++depth;
        if (t == ")" && --depth == 0) break;
        argument += t;
      }
    }
    attributes.emplace_back(name, argument);
    r.Take(",");
  }
  return attributes;
}

// Needs no return at its end because Fail does not return. A further type needs a line here and
// its handling wherever Type is examined.
Type TypeNamed(Reader& r, const std::string& name) {
  if (name == "BSTR") return Type::Bstr;
  if (name == "VARIANT_BOOL") return Type::Bool;
  if (name == "long") return Type::Long;
  if (name == "VARIANT") return Type::Variant;
  r.Fail("type '" + name + "' is not one the generators know");
}

Parameter ReadParameter(Reader& r) {
  Parameter p;
  bool in = false;
  for (const auto& [name, argument] : Attributes(r)) {
    if (name == "in") in = true;
    if (name == "out") p.out = true;
    if (name == "retval") p.retval = true;
  }
  // The two are equal when both are given or when neither is, and both cases are refused.
  if (in == p.out) r.Fail("a parameter is either [in] or [out]");
  p.type = TypeNamed(r, r.Next());
  bool pointer = r.Take("*");
  if (pointer != p.out) r.Fail("an [out] parameter, and only that, is a pointer");
  p.name = r.Next();
  return p;
}

Member ReadMember(Reader& r) {
  Member m;
  // Taken before Attributes runs, because the comment hangs on the opening bracket, which
  // Attributes consumes.
  m.comment = r.Comment();
  bool hasId = false;
  for (const auto& [name, argument] : Attributes(r)) {
    if (name == "propget") m.kind = Kind::PropertyGet;
    if (name == "propput") m.kind = Kind::PropertyPut;
    if (name == "id") {
      // The argument is read as decimal, so id(-5) gives -5; a name in place of a number makes
      // stoi throw std::invalid_argument.
      m.dispid = std::stoi(argument);
      hasId = true;
    }
  }
  if (!hasId) r.Fail("a member without id()");
  r.Expect("HRESULT");
  m.name = r.Next();
  r.Expect("(");
  while (!r.Take(")")) {
    m.params.push_back(ReadParameter(r));
    r.Take(",");
  }
  r.Expect(";");
  return m;
}

}  // namespace

std::vector<Parameter> Member::Inputs() const {
  std::vector<Parameter> inputs;
  for (const Parameter& p : params)
    if (!p.out) inputs.push_back(p);
  return inputs;
}

// The pointer leads into params and holds only as long as this member and that list stay
// unchanged. A null result means there is no such parameter.
const Parameter* Member::Out() const {
  for (const Parameter& p : params)
    if (p.out && !p.retval) return &p;
  return nullptr;
}

const Parameter* Member::Retval() const {
  for (const Parameter& p : params)
    if (p.retval) return &p;
  return nullptr;
}

// True for a method whose return value is a long; Retval is tested first because it may be null.
bool Member::Operation() const {
  return kind == Kind::Method && Retval() && Retval()->type == Type::Long;
}

// Throws on the first member that breaks a rule, even if the members before it were fine.
std::vector<Member> ReadInterface(const std::string& idl, const std::string& interfaceName) {
  Reader r(Tokens(idl));
  // What stands between the name and the opening brace, such as a base interface, is skipped; Next
  // throws if no brace follows.
  if (!r.SkipTo("interface", interfaceName))
    throw std::runtime_error("no interface " + interfaceName);
  while (!r.Take("{")) r.Next();
  std::vector<Member> members;
  while (!r.Take("}")) {
    Member m = ReadMember(r);
    // Points into m.params, so the checks that use it come before m is moved into the list.
    const Parameter* retval = m.Retval();
    if (m.kind == Kind::PropertyGet && (!retval || m.params.size() != 1))
      r.Fail(m.name + ": a property's get has its value as its one parameter");
    if (m.kind == Kind::PropertyPut && (m.params.size() != 1 || m.params[0].type != Type::Long))
      r.Fail(m.name + ": a property's put takes one long");
    if (m.Out() && m.Out()->type != Type::Variant)
      r.Fail(m.name + ": an [out] parameter other than the value is a VARIANT");
    for (const Parameter& p : m.Inputs())
      if (p.type == Type::Variant) r.Fail(m.name + ": a VARIANT argument is not supported");
    if (retval && retval->type == Type::Variant) r.Fail(m.name + ": a VARIANT value");
    members.push_back(std::move(m));
  }
  return members;
}

// A property's get and put are separate members with the same name, so finding out whether it can
// be set takes a search of the whole list.
bool Settable(const std::vector<Member>& members, const std::string& name) {
  for (const Member& m : members)
    if (m.kind == Kind::PropertyPut && m.name == name) return true;
  return false;
}

}  // namespace kolvane::tools
