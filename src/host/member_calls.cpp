/*
 * Calls a component member by name: FindMember picks a table row by name and argument count,
 * Convert turns each JSON argument into the type the row asks for, and the row's invoke runs the
 * method and fills the reply. ArgumentsFromWords uses the same rows to turn plain words into the
 * JSON array that CallMember takes. A fault in the request comes back as a CallError, while the
 * method's own result goes into the reply as its hresult.
 */
#include "host/member_calls.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/utf.h"

namespace kolvane::host {
namespace {

using json = nlohmann::json;

// Each value has its alternative in Arg, and Convert must produce that one: S, B and L use
// std::get, which throws on another type.
enum class Param { String, Bool, Long };
using Arg = std::variant<Bstr, bool, int32_t>;
using Args = std::vector<Arg>;

// The texts complete CallMember's message "argument N must be ...".
const char* ParamName(Param p) {
  switch (p) {
    case Param::String:
      return "a string or null";
    case Param::Bool:
      return "true or false";
    case Param::Long:
      return "a 32-bit integer";
  }
  return "";
}

// A script's long: a JSON integer in the signed 32-bit range; the unsigned form of the same
// bits (0x80110006 written as 2148597766) is taken too, as pages write result codes that way.
std::optional<int32_t> ToLong(const json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      auto u = v.get<uint64_t>();
      if (u > 0xFFFFFFFFull) return std::nullopt;
      // Going through uint32_t keeps the bits: 2148597766 becomes -2146369530.
      return static_cast<int32_t>(static_cast<uint32_t>(u));
    }
    auto i = v.get<int64_t>();
    // Negative literals come here, and so do positive values that the float case below passes on
    // as int64_t; hence the same upper bound as for unsigned ones.
    if (i < INT32_MIN || i > 0xFFFFFFFFll) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(i));
  }
  if (v.is_number_float()) {
    // Range first: converting a double outside int64's range (or NaN) is undefined.
    double d = v.get<double>();
    // Written as a negated range because comparisons with NaN are false, so NaN is refused too.
    if (!(d >= INT32_MIN && d <= 0xFFFFFFFFp0)) return std::nullopt;
    // The round trip drops a fraction: 2.5 comes back as 2 and is refused, while 2.0 goes on as 2.
    if (d != static_cast<double>(static_cast<int64_t>(d))) return std::nullopt;
    return ToLong(json(static_cast<int64_t>(d)));
  }
  return std::nullopt;
}

std::optional<Arg> Convert(Param p, const json& v) {
  switch (p) {
    case Param::String:
      if (v.is_null()) return Arg(Bstr{});
      if (v.is_string()) return Arg(Bstr{platform::Utf8ToUtf16(v.get<std::string>())});
      return std::nullopt;
    case Param::Bool:
      if (v.is_boolean()) return Arg(v.get<bool>());
      return std::nullopt;
    case Param::Long:
      if (auto l = ToLong(v)) return Arg(*l);
      return std::nullopt;
  }
  return std::nullopt;
}

std::string Utf8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }
// The reference points into `a`, so it must not outlive the argument list.
const Bstr& S(const Args& a, size_t i) { return std::get<Bstr>(a[i]); }
bool B(const Args& a, size_t i) { return std::get<bool>(a[i]); }
int32_t L(const Args& a, size_t i) { return std::get<int32_t>(a[i]); }

using Invoke = std::function<void(CVorn&, const Args&, json&)>;

struct Member {
  std::string_view name;
  std::vector<Param> params;
  Invoke invoke;
};

Invoke StringProperty(HRESULT (CVorn::*get)(std::u16string*) const) {
  return [get](CVorn& o, const Args&, json& r) {
    // Starts empty and is sent whatever the result, so a getter that writes nothing still gives an
    // empty "value" beside its hresult.
    std::u16string v;
    r["hresult"] = (o.*get)(&v);
    r["value"] = Utf8(v);
  };
}

Invoke LongProperty(HRESULT (CVorn::*get)(int32_t*) const) {
  return [get](CVorn& o, const Args&, json& r) {
    int32_t v = 0;
    r["hresult"] = (o.*get)(&v);
    r["value"] = v;
  };
}

// An operation's reply also carries the properties as they stand after the call.
void OperationReply(CVorn& o, HRESULT hr, bool wroteReturn, int32_t ret, json& r) {
  r["hresult"] = hr;
  if (wroteReturn) r["value"] = ret;
  r["properties"] = Properties(o);
}

constexpr int32_t kUnwritten = INT32_MIN;

std::string TextOf(const CVorn& o, HRESULT (CVorn::*get)(std::u16string*) const) {
  std::u16string v;
  (o.*get)(&v);
  return Utf8(v);
}

int32_t LongOf(const CVorn& o, HRESULT (CVorn::*get)(int32_t*) const) {
  int32_t v = 0;
  (o.*get)(&v);
  return v;
}

// Members() in the order of the DISPIDs, and WriteProperties(), from the IDL.
#include "host/member_table.inc"

// The member of that name taking `count` arguments (FontColor is both a getter and a setter).
std::optional<CallError> FindMember(const std::string& name, size_t count, const Member*& found) {
  // Separates a name that does not exist from one that exists with another argument count, as the
  // two get different error codes.
  bool known = false;
  for (const auto& m : Members()) {
    if (m.name != name) continue;
    known = true;
    // The search goes on after a wrong count, because a later row may have the same name.
    if (m.params.size() != count) continue;
    found = &m;
    return std::nullopt;
  }
  if (!known) return CallError{"unknown-member", "IVorn has no member '" + name + "'"};
  return CallError{"bad-arguments",
                   name + " does not take " + std::to_string(count) + " argument(s)"};
}

}  // namespace

json Properties(const CVorn& o) {
  json p = json::object();
  WriteProperties(o, p);
  return p;
}

std::optional<CallError> ArgumentsFromWords(const std::string& member,
                                            const std::vector<std::string>& words, json& args) {
  const Member* m = nullptr;
  if (auto error = FindMember(member, words.size(), m)) return error;
  args = json::array();
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    switch (m->params[i]) {
      case Param::String:
        // The word null becomes JSON null, so the four-letter text itself cannot be given as a
        // string this way.
        args.push_back(w == "null" ? json(nullptr) : json(w));
        break;
      case Param::Bool:
        if (w != "true" && w != "false")
          return CallError{"bad-arguments", member + ": argument " + std::to_string(i + 1) +
                                                " must be true or false"};
        args.push_back(w == "true");
        break;
      case Param::Long: {
        // strtoll sets errno on overflow but does not clear it on success, so an old value would
        // look like a failure.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(w.c_str(), &end, 0);
        // An empty word leaves `end` at its terminator and would otherwise pass as 0.
        if (w.empty() || *end != '\0' || errno != 0)
          return CallError{"bad-arguments", member + ": argument " + std::to_string(i + 1) +
                                                " must be a decimal or 0x number"};
        // Kept at 64 bits here; the 32-bit range is applied by ToLong when CallMember converts. So
        // 0x80110006 is taken there, and 0x100000000 passes here but is refused there.
        args.push_back(v);
        break;
      }
    }
  }
  return std::nullopt;
}

std::optional<CallError> CallMember(CVorn& object, const std::string& member, const json& args,
                                    json& reply) {
  if (!args.is_null() && !args.is_array())
    return CallError{"bad-arguments", "\"args\" must be an array"};
  // Null counts as zero arguments and so matches members without parameters.
  const size_t count = args.is_array() ? args.size() : 0;
  const Member* m = nullptr;
  if (auto error = FindMember(member, count, m)) return error;
  Args converted;
  // Every argument is converted before the member is invoked, so a bad one returns an error with
  // the object untouched.
  for (size_t i = 0; i < count; ++i) {
    auto a = Convert(m->params[i], args[i]);
    if (!a)
      return CallError{"bad-arguments", member + ": argument " + std::to_string(i + 1) +
                                            " must be " + ParamName(m->params[i])};
    converted.push_back(std::move(*a));
  }
  m->invoke(object, converted, reply);
  return std::nullopt;
}

}  // namespace kolvane::host
