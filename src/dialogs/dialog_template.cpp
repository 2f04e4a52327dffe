/*
 * Holds the layouts of the four dialogs as compile-time tables and looks controls up in them. Each
 * DialogTemplate keeps a span onto its control array, and the accessors at the end return
 * references to these constants, so the templates and the pointers Find returns stay valid for the
 * whole run. Positions and sizes are dialog units and have to go through DialogUnitsToPixels
 * before they serve as pixels.
 */
#include "dialogs/dialog_template.h"

#include "dialogs/dialog_texts.h"

namespace kolvane::dialogs {
namespace {

using enum ControlClass;
using namespace style;

constexpr uint32_t kButton = kChild | kVisible | kTabStop;
// Owner-drawn because the caption in the table is not what the key shows: the digit comes from
// PinEntryDialog's deal.
constexpr uint32_t kDigitKey = kButton | kOwnerDraw;
constexpr std::string_view kMingLiU = "細明體";
constexpr std::string_view kPMingLiU = "新細明體";

// kComboSort makes the shown order differ from the caller's, so a shown index has to be mapped
// back before it can index the readers.
constexpr ControlTemplate kReaderControls[] = {
    {kIdOk, Button, kOkText, 117, 45, 50, 14, kButton | kDefPushButton},
    {kIdCancel, Button, kCancelText, 170, 45, 50, 14, kButton | kPushButton},
    {kIdPlaceholder, Static, kReaderPrompt, 7, 28, 57, 8, kPlaceholder},
    {kIdList, ComboBox, "", 66, 26, 154, 138,
     kChild | kVisible | kTabStop | kVScroll | kComboDropDownList | kComboSort},
};

// The digit keys' ids, 1002 to 1011, have to agree with kBoundOrder and kDealOrder in
// PinEntryDialog, which finds its buttons by id. Keys are 16 units wide and 16 apart, so they
// touch.
constexpr ControlTemplate kPinControls[] = {
    {kIdPinEdit, Edit, "", 14, 59, 160, 14,
     kChild | kVisible | kBorder | kTabStop | kEditPassword | kEditAutoHScroll},
    {kIdOk, Button, kOkText, 14, 80, 50, 14, kButton | kDefPushButton},
    {kIdClear, Button, kClearText, 68, 80, 50, 14, kButton | kPushButton},
    {kIdCancel, Button, kCancelText, 123, 80, 50, 14, kButton | kPushButton},
    {1002, Button, "1", 14, 38, 16, 14, kDigitKey},
    {1003, Button, "2", 30, 38, 16, 14, kDigitKey},
    {1004, Button, "3", 46, 38, 16, 14, kDigitKey},
    {1005, Button, "4", 62, 38, 16, 14, kDigitKey},
    {1006, Button, "5", 78, 38, 16, 14, kDigitKey},
    {1007, Button, "6", 94, 38, 16, 14, kDigitKey},
    {1008, Button, "7", 110, 38, 16, 14, kDigitKey},
    {1009, Button, "8", 126, 38, 16, 14, kDigitKey},
    {1010, Button, "9", 142, 38, 16, 14, kDigitKey},
    {kIdZeroKey, Button, "0", 158, 38, 16, 14, kDigitKey},
    {kIdPlaceholder, Static, kPinKeypadLabel, 15, 21, 61, 8, kPlaceholder},
};

// Without kComboSort, unlike the reader list, so the accounts keep the card's order. The
// kIdPageArea static is a hidden placeholder whose area AccountConfirmWindow gives to the HTML
// view.
constexpr ControlTemplate kAccountControls[] = {
    {kIdOk, Button, kOkText, 167, 172, 50, 14, kButton | kDefPushButton},
    {kIdCancel, Button, kCancelText, 220, 172, 50, 14, kButton | kPushButton},
    {kIdPlaceholder, Static, kAccountLabel, 7, 24, 25, 8, kPlaceholder},
    {kIdList, ComboBox, "", 83, 21, 187, 117,
     kChild | kVisible | kTabStop | kVScroll | kComboDropDownList},
    {kIdPageArea, Static, kPageAreaText, 7, 39, 263, 131, kPlaceholder},
};

// The hidden static's place is never used: the prompt is drawn by a label at fixed pixels.
constexpr ControlTemplate kCardPromptControls[] = {
    {kIdCancel, Button, kCancelText, 161, 52, 50, 14, kButton | kPushButton},
    {kIdPlaceholder, Static, kReinsertDefaultPrompt, 7, 30, 204, 8, kPlaceholder},
};

// After the id come width, height, font face, point size, style and controls; 103 is thus 227 by
// 69 units.
constexpr DialogTemplate kReader{103, 227, 69, kPMingLiU, 9, kDialogFrame, kReaderControls};
constexpr DialogTemplate kPin{104, 187, 102, kMingLiU, 9, kDialogFrame, kPinControls};
constexpr DialogTemplate kAccount{202, 277, 194, kPMingLiU, 9, kDialogFrame, kAccountControls};
constexpr DialogTemplate kCardPrompt{255, 218, 73, kMingLiU, 9, kDialogFrame, kCardPromptControls};

}  // namespace

std::string_view ControlClassName(ControlClass cls) {
  switch (cls) {
    case Button:
      return "Button";
    case Edit:
      return "Edit";
    case Static:
      return "Static";
    case ComboBox:
      return "ComboBox";
  }
  // Reached only by a value outside the enumerators, as the switch returns for each of the four.
  return "Static";
}

// Scans in table order, so of two controls sharing an id the earlier one would win; kIdPlaceholder
// occurs once in each table.
const ControlTemplate* DialogTemplate::Find(int controlId) const {
  for (const auto& c : controls) {
    if (c.id == controlId) return &c;
  }
  return nullptr;
}

const DialogTemplate& ReaderSelectTemplate() { return kReader; }
const DialogTemplate& PinEntryTemplate() { return kPin; }
const DialogTemplate& AccountConfirmTemplate() { return kAccount; }
const DialogTemplate& CardPromptTemplate() { return kCardPrompt; }

}  // namespace kolvane::dialogs
