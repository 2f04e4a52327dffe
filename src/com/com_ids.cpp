/*
 * Turns the configured identifier texts into GUIDs, each parsed once on first use.
 */
#include "com_ids.h"

#include "com/ivorn.h"

namespace kolvane::com {
namespace {

GUID Parse(const char* text) {
  GUID guid{};
  wchar_t wide[40] = L"{";
  // The count includes the terminator: 36 characters give n = 37, so the brace replaces that zero
  // at index 37.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, wide + 1, 38);
  if (n > 0) {
    wide[n] = L'}';
    wide[n + 1] = L'\0';
    CLSIDFromString(wide, &guid);
  }
  return guid;
}

}  // namespace

const CLSID& ClsidVorn() {
  static const CLSID id = Parse(KOLVANE_CLSID_TEXT);
  return id;
}
const GUID& LibidKolvane() {
  static const GUID id = Parse(KOLVANE_LIBID_TEXT);
  return id;
}
const IID& IidIVorn() {
  static const IID id = Parse(KOLVANE_IID_IVORN_TEXT);
  return id;
}

}  // namespace kolvane::com
