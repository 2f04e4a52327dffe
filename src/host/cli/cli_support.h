#pragma once
// Shared pieces of the integrator subcommands: arguments, text conversion, keys, errors.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/wipe.h"
#include "component/error_messages.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "platform/system_texts.h"
#include "platform/utf.h"

namespace kolvane::cli {

struct ParsedArgs {
  std::map<std::string, char*> values;  // --name VALUE
  std::set<std::string> flags;          // --name
  std::vector<char*> positional;
  bool help = false;
};

// Parses argv[first..] ("--" ends the options); false for an unknown option or an option without
// its value.
inline bool ParseArgs(int argc, char** argv, int first, const std::set<std::string>& valueNames,
                      const std::set<std::string>& flagNames, ParsedArgs& out) {
  bool optionsEnd = false;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnd) {
      out.positional.push_back(argv[i]);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (valueNames.count(arg)) {
      if (++i >= argc) return false;
      out.values[arg] = argv[i];
    } else if (flagNames.count(arg)) {
      out.flags.insert(arg);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return false;
    } else {
      out.positional.push_back(argv[i]);
    }
  }
  return true;
}

inline int Usage(const char* usage, bool help) {
  std::fputs(usage, help ? stdout : stderr);
  return help ? 0 : 2;
}

// "message (0xCODE)" on stderr: the component's own message, else the system's text.
inline int ReportError(const char* command, uint32_t code) {
  std::u16string message = ComponentErrorMessage(code);
  if (message.empty()) message = platform::MakeSystemTexts()->Message(code);
  while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r'))
    message.pop_back();
  std::fprintf(stderr, "kolvane %s: %s%s(0x%08X)\n", command,
               platform::Utf16ToUtf8(message).c_str(), message.empty() ? "" : " ", code);
  return 1;
}

// The code page from the settings; false (reported) when the settings cannot be read.
inline std::unique_ptr<platform::CodePage> LoadCodePage(const char* command) {
  platform::Settings settings;
  std::string error;
  if (!platform::LoadSettings(settings, error)) {
    std::fprintf(stderr, "kolvane %s: %s\n", command, error.c_str());
    return nullptr;
  }
  auto cp = platform::MakeCodePage(settings.codePage);
  if (!cp)
    std::fprintf(stderr, "kolvane %s: code page %d is not available\n", command, settings.codePage);
  return cp;
}

// A command-line text as the component takes a page text.
inline std::string ToPageText(const char* utf8, const platform::CodePage& cp) {
  return cp.FromUtf16(platform::Utf8ToUtf16(utf8));
}

inline std::string ToUtf8(const std::string& pageText, const platform::CodePage& cp) {
  return platform::Utf16ToUtf8(cp.ToUtf16(pageText));
}

// A key argument, or one line of standard input for "-"; the argument is wiped once read.
inline bool ReadKeyText(char* arg, std::string& text) {
  if (std::strcmp(arg, "-") == 0) {
    if (!std::getline(std::cin, text)) return false;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return true;
  }
  text = arg;
  base::Wipe(arg, std::strlen(arg));
  return true;
}

// A key of exactly 2 * N hex digits.
template <size_t N>
bool ReadKey(char* arg, base::SecretBytes<N>& key) {
  std::string text;
  bool ok = ReadKeyText(arg, text) && text.size() == 2 * N && base::HexToBytes(text, key.data(), N);
  base::Wipe(text);
  return ok;
}

}  // namespace kolvane::cli
