/*
 * Reads a dialog template from the running module's resources into plain structs. LoadTemplate
 * finds the resource and walks it once, front to back, through a TemplateReader whose cursor moves
 * with each read. Fields that are not kept must still be read, or those after them would be
 * misplaced.
 */
#include "resource_template.h"

#include <windows.h>

#include <cstring>

#include "check_support.h"
#include "dialogs/win32/wide_text.h"

namespace kolvane::dialogs::check {
namespace {

using win32::Utf8;

class TemplateReader {
 public:
  explicit TemplateReader(const BYTE* p) : m_p(p), m_start(p) {}
  uint16_t Word() {
    uint16_t w;
    std::memcpy(&w, m_p, 2);
    m_p += 2;
    return w;
  }
  uint32_t Dword() {
    uint32_t d = Word();
    return d | static_cast<uint32_t>(Word()) << 16;
  }
  std::string String() {
    std::wstring text;
    for (uint16_t w = Word(); w != 0; w = Word()) text += static_cast<wchar_t>(w);
    return Utf8(text);
  }
  // A string, or 0xFFFF and an ordinal (returned negated).
  int OrdinalOr(std::string& text) {
    // Peeked without moving the cursor, since a word other than 0xFFFF is already the string's
    // first character.
    uint16_t first;
    std::memcpy(&first, m_p, 2);
    if (first == 0xFFFF) {
      Word();
      return -static_cast<int>(Word());
    }
    text = String();
    return 0;
  }
  // Pads by the offset from the template's start, not by address: offset 30 moves to 32.
  void AlignDword() {
    while ((m_p - m_start) % 4) ++m_p;
  }
  void Skip(size_t n) { m_p += n; }

 private:
  const BYTE* m_p;
  const BYTE* m_start;
};

std::string AtomClass(int atom) {
  switch (atom) {
    case 0x80:
      return "Button";
    case 0x81:
      return "Edit";
    case 0x82:
      return "Static";
    case 0x85:
      return "ComboBox";
  }
  return "atom " + std::to_string(atom);
}

}  // namespace

ResourceDialog LoadTemplate(int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
  Expect(found != nullptr, "template " + std::to_string(id) + " is a resource of the module");
  TemplateReader r(static_cast<const BYTE*>(LockResource(LoadResource(module, found))));
  ResourceDialog d{};
  d.style = r.Dword();
  r.Dword();  // extended style
  const int count = r.Word();
  r.Word();
  r.Word();
  d.cx = r.Word();
  d.cy = r.Word();
  std::string ignored;
  r.OrdinalOr(ignored);  // menu
  r.OrdinalOr(ignored);  // class
  r.String();            // caption
  // Point size and font name are present only with this bit; reading them without it would eat
  // into the first control.
  if (d.style & DS_SETFONT) {
    d.pointSize = r.Word();
    d.font = r.String();
  }
  for (int i = 0; i < count; ++i) {
    r.AlignDword();
    ResourceControl c{};
    c.style = r.Dword();
    r.Dword();
    c.x = static_cast<int16_t>(r.Word());
    c.y = static_cast<int16_t>(r.Word());
    c.cx = static_cast<int16_t>(r.Word());
    c.cy = static_cast<int16_t>(r.Word());
    // Sign-extended, so a stored 0xFFFF becomes -1, not 65535.
    c.id = static_cast<int16_t>(r.Word());
    // The words 0xFFFF 0x0080 return -128, giving atom 128 and "Button"; a class given by name
    // returns 0 and stays as read.
    const int atom = -r.OrdinalOr(c.className);
    if (atom) c.className = AtomClass(atom);
    r.OrdinalOr(c.text);
    r.Skip(r.Word());
    d.controls.push_back(c);
  }
  return d;
}

}  // namespace kolvane::dialogs::check
