#include "platform/posix/idna.h"

#include <dlfcn.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>

namespace kolvane::platform {
namespace {

#define KOLVANE_TEXT(x) #x
#define KOLVANE_EXPANDED_TEXT(x) KOLVANE_TEXT(x)

// ICU versions its soname and its symbols ("uidna_openUTS46_72"); the headers' own renaming
// macros give the names of the version built against.
constexpr char kIcuSoname[] = "libicuuc.so." KOLVANE_EXPANDED_TEXT(U_ICU_VERSION_MAJOR_NUM);

struct Icu {
  decltype(&::uidna_openUTS46) open = nullptr;
  decltype(&::uidna_nameToASCII_UTF8) nameToAscii = nullptr;
  UIDNA* idna = nullptr;  // for the life of the process: it is immutable and thread-safe
  std::string failure;
};

const Icu& LoadIcu() {
  static Icu icu;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen(kIcuSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      icu.failure = std::string("ICU cannot be loaded: ") + dlerror();
      return;
    }
    icu.open =
        reinterpret_cast<decltype(icu.open)>(dlsym(handle, KOLVANE_EXPANDED_TEXT(uidna_openUTS46)));
    icu.nameToAscii = reinterpret_cast<decltype(icu.nameToAscii)>(
        dlsym(handle, KOLVANE_EXPANDED_TEXT(uidna_nameToASCII_UTF8)));
    if (!icu.open || !icu.nameToAscii) {
      icu.failure = std::string(kIcuSoname) + " lacks the IDNA functions";
      return;
    }
    UErrorCode error = U_ZERO_ERROR;
    icu.idna =
        icu.open(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &error);
    if (U_FAILURE(error) || !icu.idna) {
      icu.idna = nullptr;
      icu.failure = "ICU's IDNA cannot be started";
    }
  });
  return icu;
}

// A DNS name has at most 253 characters; a bound far above keeps ICU's work small.
constexpr size_t kMaxHostBytes = 1024;

}  // namespace

std::optional<std::string> HostToAscii(std::string_view host, std::string& why) {
  if (std::all_of(host.begin(), host.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string out(host);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  }
  if (host.size() > kMaxHostBytes) {
    why = "the host name is too long";
    return std::nullopt;
  }
  const Icu& icu = LoadIcu();
  if (!icu.idna) {
    why = icu.failure;
    return std::nullopt;
  }
  char ascii[kMaxHostBytes];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = icu.nameToAscii(icu.idna, host.data(), static_cast<int32_t>(host.size()),
                                         ascii, static_cast<int32_t>(sizeof ascii), &info, &error);
  if (U_FAILURE(error) || error == U_STRING_NOT_TERMINATED_WARNING || info.errors != 0 ||
      length <= 0 || static_cast<size_t>(length) >= sizeof ascii) {
    why = "the host name has no ASCII form (IDNA)";
    return std::nullopt;
  }
  return std::string(ascii, static_cast<size_t>(length));
}

}  // namespace kolvane::platform
