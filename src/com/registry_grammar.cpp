#include "com/registry_grammar.h"

#include <cctype>

#include "platform/text_scan.h"

namespace kolvane::com {
namespace {

// The script's words: names, "=", braces, and quoted texts (kept with their quotes).
class Words {
 public:
  explicit Words(std::string_view script) : m_rest(script) {}
  // The next word; empty at the end, or where a quoted text does not end.
  std::string_view Next() {
    while (!m_rest.empty() && platform::IsWhiteSpace(m_rest.front())) m_rest.remove_prefix(1);
    size_t end = 0;
    if (!m_rest.empty() && m_rest.front() == '\'') {
      for (end = 1; end < m_rest.size(); ++end) {
        if (m_rest[end] != '\'') continue;
        if (end + 1 < m_rest.size() && m_rest[end + 1] == '\'') {
          ++end;
          continue;
        }
        break;
      }
      if (end >= m_rest.size()) return {};
      ++end;
    } else {
      while (end < m_rest.size() && !platform::IsWhiteSpace(m_rest[end])) ++end;
    }
    std::string_view word = m_rest.substr(0, end);
    m_rest.remove_prefix(end);
    return word;
  }
  std::string_view Peek() const { return Words(*this).Next(); }

 private:
  std::string_view m_rest;
};

bool IsWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) !=
        std::tolower(static_cast<unsigned char>(keyword[i])))
      return false;
  return true;
}

// "= s 'TEXT'": the text, its quotes taken off and its doubled quotes undone.
bool ParseStringValue(Words& words, std::string& data) {
  if (words.Next() != "=" || !IsWord(words.Next(), "s")) return false;
  std::string_view quoted = words.Next();
  if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'') return false;
  quoted = quoted.substr(1, quoted.size() - 2);
  data.clear();
  for (size_t i = 0; i < quoted.size(); ++i) {
    data += quoted[i];
    if (quoted[i] == '\'') ++i;  // the second of a doubled quote
  }
  return true;
}

// The keys and values of one block, up to its closing brace; `key` is the block's own key
// (empty at the root) and `rule` its removal rule.
bool ParseBlock(Words& words, const std::string& key, RemovalRule rule,
                std::vector<RegistryEntry>& out) {
  for (;;) {
    std::string_view word = words.Next();
    if (word == "}") return true;
    if (word.empty() || word == "{" || word == "=") return false;
    if (IsWord(word, "val")) {
      RegistryEntry value{
          .rule = rule, .key = key, .valueName = std::string(words.Next()), .data = std::nullopt};
      if (key.empty() || value.valueName.empty() || !ParseStringValue(words, value.data.emplace()))
        return false;
      out.push_back(std::move(value));
      continue;
    }
    // A subkey of a ForceRemove key goes with it unless it says otherwise.
    RemovalRule own = rule == RemovalRule::Force || rule == RemovalRule::WithParent
                          ? RemovalRule::WithParent
                          : RemovalRule::WhenEmpty;
    if (IsWord(word, "NoRemove")) {
      own = RemovalRule::Never;
      word = words.Next();
    } else if (IsWord(word, "ForceRemove")) {
      own = RemovalRule::Force;
      word = words.Next();
    }
    if (word.empty() || word == "{" || word == "}" || word == "=" || word.front() == '\'')
      return false;
    RegistryEntry entry{.rule = own,
                        .key = key.empty() ? std::string(word) : key + "\\" + std::string(word),
                        .valueName = {},
                        .data = std::nullopt};
    if (words.Peek() == "=" && !ParseStringValue(words, entry.data.emplace())) return false;
    const std::string subkey = entry.key;
    out.push_back(std::move(entry));
    if (words.Peek() == "{") {
      words.Next();
      if (!ParseBlock(words, subkey, own, out)) return false;
    }
  }
}

}  // namespace

bool ParseRegistryScript(std::string_view script, std::vector<RegistryEntry>& out) {
  out.clear();
  Words words(script);
  std::string_view root = words.Next();
  if (!IsWord(root, "HKCR") && !IsWord(root, "HKEY_CLASSES_ROOT")) return false;
  if (words.Next() != "{") return false;
  if (!ParseBlock(words, {}, RemovalRule::WhenEmpty, out)) return false;
  return words.Next().empty();
}

}  // namespace kolvane::com
