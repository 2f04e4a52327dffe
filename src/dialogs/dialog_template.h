#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace kolvane::dialogs {

// Win32 style bits the templates carry, under names that cannot clash with windows.h macros.
namespace style {
inline constexpr uint32_t kChild = 0x40000000;
inline constexpr uint32_t kVisible = 0x10000000;
inline constexpr uint32_t kBorder = 0x00800000;
inline constexpr uint32_t kVScroll = 0x00200000;
inline constexpr uint32_t kGroup = 0x00020000;
inline constexpr uint32_t kTabStop = 0x00010000;
inline constexpr uint32_t kDialogFrame = 0x800000C0;  // popup, modal frame, font set
inline constexpr uint32_t kPushButton = 0x0;
inline constexpr uint32_t kDefPushButton = 0x1;
inline constexpr uint32_t kOwnerDraw = 0xB;
inline constexpr uint32_t kEditPassword = 0x20;
inline constexpr uint32_t kEditAutoHScroll = 0x80;
inline constexpr uint32_t kComboDropDownList = 0x3;
inline constexpr uint32_t kComboSort = 0x100;
inline constexpr uint32_t kPlaceholder = kChild | kGroup;  // hidden: no kVisible
}  // namespace style

// Control ids of the templates.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdClear = 3;
inline constexpr int kIdPageArea = 202;
inline constexpr int kIdList = 1000;  // reader list (103) and account list (202)
inline constexpr int kIdPinEdit = 1001;
inline constexpr int kIdFirstDigitKey = 1002;  // carries "1" in the template
inline constexpr int kIdZeroKey = 1011;
inline constexpr int kIdPlaceholder = -1;

enum class ControlClass { Button, Edit, Static, ComboBox };
// The Win32 window class of a control: "Button", "Edit", "Static" or "ComboBox".
std::string_view ControlClassName(ControlClass cls);

// One control; geometry in dialog units of the template's font.
struct ControlTemplate {
  int id;
  ControlClass cls;
  std::string_view text;
  int x, y, cx, cy;
  uint32_t style;
};

struct DialogTemplate {
  int id;
  int cx, cy;
  std::string_view fontFace;
  int pointSize;
  uint32_t style;
  std::span<const ControlTemplate> controls;

  // The first control with `controlId`, or null.
  const ControlTemplate* Find(int controlId) const;
};

const DialogTemplate& ReaderSelectTemplate();    // 103
const DialogTemplate& PinEntryTemplate();        // 104
const DialogTemplate& AccountConfirmTemplate();  // 202
const DialogTemplate& CardPromptTemplate();      // 255

}  // namespace kolvane::dialogs
