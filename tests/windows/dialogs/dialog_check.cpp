// Drives the Win32 dialogs through the runner under Wine: dialog_check SCENARIO [DIR]. The ask
// runs on the main thread, as on the page's thread; a driver thread finds the dialog and sends
// it what a user would (keys, clicks), then checks what it shows and what the ask returned.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/hex.h"
#include "check_support.h"
#include "dialogs/color_label.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/pin_entry.h"
#include "dialogs/win32/wide_text.h"
#include "dialogs/win32/win32_dialog_runner.h"
#include "resource_template.h"
#include "screen_capture.h"

namespace {

using namespace kolvane::dialogs;
using namespace kolvane::dialogs::check;
using win32::Utf8;

// The static control id -1 as its low 16 bits.
constexpr int kLabelId = 0xFFFF;
// The keypad's layout in these tests: the key dealt i-th carries kLayout[i].
constexpr unsigned kLayout[10] = {7, 3, 0, 9, 1, 8, 2, 6, 4, 5};

// Deals kLayout: each draw is a digit not dealt yet.
class LayoutSource : public RandomSource {
 public:
  // With n at 10 the remainder changes nothing and the draws are 7, 3, 0 and so on; for a smaller
  // n it keeps the answer in range. The index wraps after ten draws, so one runner can show the
  // keypad more than once.
  std::optional<unsigned> Below(unsigned n) override { return kLayout[m_next++ % 10] % n; }

 private:
  size_t m_next = 0;
};

// The frame, and every control as the template says, from the resources built in.
void CheckFrame(HWND dialog, const DialogTemplate& t, const std::string& label) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
  // WS_CAPTION is two bits, border and dialog frame, so it is compared as a whole: a frame bit
  // alone does not make a caption.
  Expect((style & (WS_POPUP | DS_MODALFRAME)) == (WS_POPUP | DS_MODALFRAME) &&
             (style & (WS_CAPTION | WS_SYSMENU)) != WS_CAPTION && !(style & WS_SYSMENU),
         "dialog " + std::to_string(t.id) + " is a captionless modal popup");
  Expect(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, "it is topmost");
  RECT area, r;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(dialog, &r);
  // Compares left plus right, which is twice the centre, and so avoids halves. A dialog 301 wide
  // on an area 1024 wide runs from 361 to 662, which adds up to 1023 against 1024; the odd pixel
  // is why a difference of 1 passes.
  Expect(std::abs((r.left + r.right) - (area.left + area.right)) <= 1 &&
             std::abs((r.top + r.bottom) - (area.top + area.bottom)) <= 1,
         "it is centred on the screen");
  for (const ControlTemplate& c : t.controls) {
    const bool shown = (c.style & style::kVisible) != 0;
    // Visibility is part of the lookup because an id alone can be ambiguous: the label and the
    // hidden placeholder share one.
    Expect(Control(dialog, c.id, shown) != nullptr,
           "control " + std::to_string(c.id) + " is there, " + (shown ? "shown" : "hidden"));
  }
  HWND prompt = Control(dialog, kLabelId, true);
  Expect(prompt && Text(prompt) == label, "the prompt label reads " + label);
}

// Reads the entries in the order the list shows them, which for readers is not the order they were
// given in.
std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  LRESULT n = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    wchar_t text[256];
    // The answer is the length without the terminating null, which is just what the view below
    // needs.
    LRESULT length = SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(Utf8(std::wstring_view(text, static_cast<size_t>(length))));
  }
  return items;
}

// Finds the key that carries a digit. The keys have no captions to read, so it goes by the deal:
// digit 9 is at index 3 of kLayout and therefore on the control at index 3 of kDealOrder.
HWND KeyFor(HWND dialog, unsigned digit) {
  for (size_t i = 0; i < 10; ++i) {
    if (kLayout[i] == digit) return GetDlgItem(dialog, PinEntryDialog::kDealOrder[i]);
  }
  return nullptr;
}

int EditLength(HWND dialog) { return GetWindowTextLengthW(GetDlgItem(dialog, kIdPinEdit)); }

// Sends the characters straight to the edit, whatever has the focus. SendMessageW returns once the
// edit has handled them, so a length read afterwards is up to date.
void Type(HWND dialog, const std::string& keys) {
  for (char c : keys) SendMessageW(GetDlgItem(dialog, kIdPinEdit), WM_CHAR, c, 1);
}

// Returns after the dialog's thread has handled the click, so its effect can be checked at once.
void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

std::string BlockHex(const PinBlock& block) {
  std::string hex;
  // Two hex digits and the terminating null.
  char byte[3];
  for (size_t i = 0; i < block.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02X", block[i]);
    hex += byte;
  }
  return hex;
}

// Each template resource holds exactly what the dialogs' model says.
int Templates() {
  Expect(GetACP() == 950, "the tests run on code page 950, as the cardholders' systems do");
  for (const DialogTemplate* t : {&ReaderSelectTemplate(), &PinEntryTemplate(),
                                  &AccountConfirmTemplate(), &CardPromptTemplate()}) {
    const std::string name = "template " + std::to_string(t->id);
    ResourceDialog d = LoadTemplate(t->id);
    Expect(d.style == t->style && d.cx == t->cx && d.cy == t->cy, name + ": frame and size");
    Expect(d.font == t->fontFace && d.pointSize == t->pointSize, name + ": font " + d.font);
    Expect(d.controls.size() == t->controls.size(), name + ": every control, no other");
    // A different number of controls has already ended the program above, so the index is valid in
    // both lists.
    for (size_t i = 0; i < d.controls.size(); ++i) {
      const ResourceControl& got = d.controls[i];
      const ControlTemplate& want = t->controls[i];
      // Class names are compared without regard to case, as Windows itself treats them; every
      // other property must match exactly. The message lists what was found, so a mismatch can be
      // read from the output alone.
      Expect(
          got.id == want.id &&
              lstrcmpiA(got.className.c_str(), std::string(ControlClassName(want.cls)).c_str()) ==
                  0 &&
              got.text == want.text && got.x == want.x && got.y == want.y && got.cx == want.cx &&
              got.cy == want.cy && got.style == want.style,
          name + ": control " + std::to_string(want.id) + " as the model has it (got id " +
              std::to_string(got.id) + ", class " + got.className + ", \"" + got.text + "\", " +
              std::to_string(got.x) + "," + std::to_string(got.y) + " " + std::to_string(got.cx) +
              "x" + std::to_string(got.cy) + ", style " + std::to_string(got.style) + ")");
    }
  }
  // LR_CREATEDIBSECTION keeps the picture's own colour depth. Without it the bitmap would be
  // converted to the display's, and the check for 24 bits would depend on the screen.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(201),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP info{};
  Expect(bitmap && GetObjectW(bitmap, sizeof info, &info) && info.bmWidth == 500 &&
             info.bmHeight == 300 && info.bmBitsPixel == 24,
         "bitmap 201 is 500 x 300 at 24 bits");
  DeleteObject(bitmap);
  return 0;
}

// The resources of the module the views are linked into: this program.
std::unique_ptr<DialogRunner> Runner() {
  return win32::MakeWin32DialogRunner(nullptr, std::make_unique<LayoutSource>());
}

// Asks for a reader three times: Enter on the list, Escape, and Enter on Cancel. The answer is an
// index into the names as given, not into the sorted list.
int Reader() {
  auto runner = Runner();
  auto chosen = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, ReaderSelectTemplate(), std::string(kReaderPrompt));
        HWND list = GetDlgItem(dialog, kIdList);
        auto items = ListItems(list);
        // The two names that differ just in case count as equal, so they keep their given order,
        // and both go ahead of Reader B.
        Expect(items == std::vector<std::string>{"reader a", "Reader A", "Reader B"},
               "the readers are sorted, equal names in the given order");
        Expect(SendMessageW(list, CB_GETCURSEL, 0, 0) == 0, "the first one is selected");
        // PressKey posts to whatever has the focus at that moment, so the key waits until the list
        // has it.
        WaitUntil([&] { return Focus(thread) == list; }, "the focus on the list");
        PressKey(thread, VK_RETURN);
      },
      [&] {
        return runner->ChooseReader({"Reader B", "reader a", "Reader A"});
      });
  // The first entry shown, reader a, was given second, so the answer is index 1.
  Expect(chosen == 1u, "Enter chooses the selected reader, as given");
  chosen = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        SendMessageW(GetDlgItem(dialog, kIdList), CB_SETCURSEL, 2, 0);
        PressKey(thread, VK_ESCAPE);
      },
      [&] {
        return runner->ChooseReader({"Reader B", "Reader A"});
      });
  Expect(!chosen, "Escape chooses none");
  chosen = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Asks the dialog to move its own focus, since the driver belongs to another thread. TRUE
        // says that the first argument is the window to focus. The dialog manager also updates the
        // default button on the way.
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cancel), TRUE);
        WaitUntil([&] { return Focus(thread) == cancel; }, "the focus on Cancel");
        PressKey(thread, VK_RETURN);
      },
      [&] {
        return runner->ChooseReader({"Reader B", "Reader A"});
      });
  Expect(!chosen, "Enter presses the focused button, here Cancel");
  return 0;
}

// Goes through three entries on one runner: a plain one, one with a warning and edits in the
// middle, and a cancelled one. The edit shows asterisks alone, so the driver can check just their
// number; which digits were taken is seen from the block after Enter.
int Pin() {
  auto runner = Runner();
  PinBlock block;
  bool ok = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, PinEntryTemplate(), std::string(kPinDefaultPrompt));
        for (int id : PinEntryDialog::kDealOrder) {
          Expect(Text(GetDlgItem(dialog, id)).empty(),
                 "key " + std::to_string(id) + " has no caption");
        }
        HWND edit = GetDlgItem(dialog, kIdPinEdit);
        WaitUntil([&] { return Focus(thread) == edit; }, "the focus on the PIN edit");
        Type(dialog, "12");
        // Clicks the keys by the digit they carry, so the entry grows from 12 to 123456.
        for (unsigned d : {3u, 4u, 5u, 6u}) SendMessageW(KeyFor(dialog, d), BM_CLICK, 0, 0);
        Expect(Text(edit) == "******", "typed digits and keypad clicks both give asterisks");
        Type(dialog, "a -");
        // Goes to the dialog window and not to the edit, so it must not become a seventh digit.
        SendMessageW(dialog, WM_CHAR, '7', 1);
        SendMessageW(edit, WM_PASTE, 0, 0);
        PostMessageW(edit, WM_KEYDOWN, VK_INSERT, 1);
        SendMessageW(edit, WM_UNDO, 0, 0);
        Expect(EditLength(dialog) == 6,
               "letters, digits sent to the dialog itself, paste and undo change nothing");
        PressKey(thread, VK_RETURN);
      },
      [&] { return runner->EnterPin("", block); });
  Expect(ok, "Enter accepts six digits");
  // Two digits to a byte from the front, with the unused half-bytes filled with F.
  Expect(BlockHex(block) == "123456FFFFFFFFFF", "the block carries them");

  ok = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, PinEntryTemplate(), "請再次輸入晶片金融卡密碼:");
        Type(dialog, "12345");
        PressKey(thread, VK_RETURN);
        // Looked up by caption, because the PIN dialog behind it is a visible window of the same
        // class on the same thread.
        HWND warning = WaitForDialog(thread, std::string(kPinWarningCaption));
        Expect(GetDlgItem(warning, IDCANCEL) != nullptr,
               "five digits get the warning, with Cancel");
        PostMessageW(warning, WM_COMMAND, IDCANCEL, 0);
        // The entry is examined only once the warning is gone, and the digits typed next must
        // reach the dialog behind it.
        WaitUntil([&] { return !IsWindow(warning); }, "the warning to go");
        Expect(IsWindowVisible(dialog) && EditLength(dialog) == 5, "the entry stays as it was");
        // From here the hidden digits run as follows. 12345 and 67 give 1234567. Selecting
        // positions 1 to 4 marks 2, 3 and 4, and the 9 replaces them: 19567. The 0 goes in after
        // the 9: 190567. Key 8 follows it: 1908567. With the caret at the end, Backspace drops the
        // 7, Delete finds nothing to remove, and typing 7 gives 1908567 again, as the block shows.
        Type(dialog, "67");
        HWND edit = GetDlgItem(dialog, kIdPinEdit);
        SendMessageW(edit, EM_SETSEL, 1, 4);
        SendMessageW(KeyFor(dialog, 9), BM_CLICK, 0, 0);
        Expect(EditLength(dialog) == 5, "a key replaces the three selected asterisks");
        Type(dialog, "0");
        // Enter on a focused key presses it.
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(KeyFor(dialog, 8)), TRUE);
        // Enter presses the button that has the focus, so the key must not be posted before the
        // focus has moved there.
        WaitUntil([&] { return Focus(thread) == KeyFor(dialog, 8); }, "the focus on key 8");
        PressKey(thread, VK_RETURN);
        WaitUntil([&] { return EditLength(dialog) == 7; }, "Enter to press key 8");
        WaitUntil([&] { return Focus(thread) == edit; }, "the focus back on the edit");
        SendMessageW(edit, EM_SETSEL, 7, 7);
        SendMessageW(edit, WM_CHAR, VK_BACK, 1);
        PostMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
        Type(dialog, "7");
        PressKey(thread, VK_RETURN);
      },
      [&] { return runner->EnterPin("請再次輸入晶片金融卡密碼:", block); });
  Expect(ok, "a second entry with its own prompt is accepted");
  Expect(BlockHex(block) == "1908567FFFFFFFFF", "its block follows every edit");

  ok = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        Type(dialog, "123456");
        Click(dialog, kIdClear);
        Expect(EditLength(dialog) == 0, "Clear empties the edit");
        PressKey(thread, VK_ESCAPE);
      },
      [&] { return runner->EnterPin("", block); });
  Expect(!ok, "Escape cancels the entry");
  return 0;
}

// Confirms with the second account and then cancels. The accounts are given in descending order,
// so a list that sorted them would be noticed.
int Account() {
  auto runner = Runner();
  ConfirmRequest request{{"2222", "1111"}, "<table></table>", 0x00FF0000};
  auto chosen = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, AccountConfirmTemplate(), std::string(kAccountPrompt));
        HWND list = GetDlgItem(dialog, kIdList);
        Expect(ListItems(list) == std::vector<std::string>{"2222", "1111"},
               "the accounts keep the card's order");
        Expect(SendMessageW(list, CB_GETCURSEL, 0, 0) == 0, "the first account is selected");
        // The selection is moved off its default, so the answer 1 proves that the dialog reads the
        // list and does not just report the first account.
        SendMessageW(list, CB_SETCURSEL, 1, 0);
        Click(dialog, IDOK);
      },
      [&] { return runner->ConfirmTransaction(request); });
  Expect(chosen == 1u, "OK confirms with the account selected");
  // The first dialog is gone by now, since WithDriver returns after both the ask and the driver
  // have ended, so the search cannot find the old window.
  chosen = WithDriver([](DWORD thread) { Click(WaitForDialog(thread), IDCANCEL); },
                      [&] { return runner->ConfirmTransaction(request); });
  Expect(!chosen, "Cancel refuses");
  return 0;
}

// The system's browser control in the dialog's page area, if it came up.
HWND PageView(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Shell Embedding") return child;
  }
  return nullptr;
}

// With an OLE apartment on the asking thread, as a browser's page thread has, the dialog tries
// the system's browser control for its page. Where the control comes up it lies over the page
// area; where it does not, the area stays empty. Either way the dialog answers OK and Cancel.
int AccountPage() {
  // The apartment belongs to the thread that enters it, so this has to happen here, on the thread
  // that asks, and not in the driver.
  Expect(SUCCEEDED(OleInitialize(nullptr)), "an OLE apartment on the asking thread");
  auto runner = Runner();
  // The markup carries a script that tries to lead the page elsewhere; the dialog must go on
  // answering as usual all the same.
  ConfirmRequest request{{"2222", "1111"},
                         "<TABLE><TR><TD width=100>轉帳金額</TD><TD>1,000.00</TD></TR></TABLE>"
                         "<script>window.location='about:x'</script>",
                         0x00FF0000};
  auto chosen = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, AccountConfirmTemplate(), std::string(kAccountPrompt));
        HWND view = PageView(dialog);
        // A document window inside the view once the blank page has loaded; the view hidden
        // when it cannot.
        auto document = [view] {
          return FindWindowExW(FindWindowExW(view, nullptr, L"Shell DocObject View", nullptr),
                               nullptr, L"Internet Explorer_Server", nullptr);
        };
        if (view) {
          // A disabled window gets no keyboard or mouse input, so Enter, Escape and clicks stay
          // with the dialog, which the asks further down rely on.
          Expect(!IsWindowEnabled(view), "the view takes no keys or clicks");
          // The control loads its page in its own time, so the wait ends with either outcome: a
          // document window has appeared, or the view has been hidden.
          WaitUntil([&] { return !IsWindowVisible(view) || document(); },
                    "the blank page loaded or given up");
        }
        if (view && IsWindowVisible(view)) {
          Say("the page is shown by the system's browser control");
          RECT area, shown, both;
          GetWindowRect(GetDlgItem(dialog, kIdPageArea), &area);
          GetWindowRect(view, &shown);
          // The view lies inside the area exactly when the part they share is the whole view. An
          // area from 10 to 200 and a view from 12 to 198 share 12 to 198, which is the view
          // itself; if it stuck out, the shared part would be smaller.
          Expect(IntersectRect(&both, &area, &shown) && EqualRect(&both, &shown),
                 "the view lies within the page area");
        } else {
          Say("the page area stays empty: %s", view ? "the browser control has no HTML engine"
                                                    : "no browser control on this system");
        }
        Click(dialog, IDOK);
      },
      [&] { return runner->ConfirmTransaction(request); });
  Expect(chosen == 0u, "OK confirms with the account selected");
  chosen = WithDriver(
      [](DWORD thread) {
        HWND list = GetDlgItem(WaitForDialog(thread), kIdList);
        WaitUntil([&] { return Focus(thread) == list; }, "the focus on the list");
        PressKey(thread, VK_RETURN);
      },
      [&] { return runner->ConfirmTransaction(request); });
  Expect(chosen == 0u, "Enter on the list confirms: the keys stay with the dialog");
  chosen = WithDriver(
      [](DWORD thread) {
        WaitForDialog(thread);
        PressKey(thread, VK_ESCAPE);
      },
      [&] { return runner->ConfirmTransaction(request); });
  Expect(!chosen, "Escape refuses");
  chosen = WithDriver([](DWORD thread) { Click(WaitForDialog(thread), IDCANCEL); },
                      [&] { return runner->ConfirmTransaction(request); });
  Expect(!chosen, "Cancel refuses");
  // The runner goes while OLE is still up on this thread, so nothing it may hold is released after
  // the apartment is closed.
  runner.reset();
  OleUninitialize();
  return 0;
}

// Ends a card prompt in each way there is: by the card logic through its control, by Enter with no
// button focused, by Enter on Cancel, and by an end that came before the window existed.
int Prompt() {
  auto runner = Runner();
  PromptControl control;
  DialogEnd end = WithDriver(
      [&](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, CardPromptTemplate(), std::string(kReinsertDefaultPrompt));
        Expect(GetWindowLongPtrW(Control(dialog, kLabelId, true), GWL_STYLE) & SS_CENTER,
               "the re-insert prompt is centred");
        Expect(Focus(thread) != GetDlgItem(dialog, IDCANCEL), "Cancel has not the focus");
        // Called from the driver's thread while the prompt runs on the main one, as card logic on
        // a thread of its own would do.
        control.EndOk();
      },
      [&] {
        return runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, control);
      });
  Expect(end == DialogEnd::Ok, "the card logic ends the prompt with OK");

  // Each prompt gets a control of its own, because a control keeps an end it was given, as the
  // last case shows.
  PromptControl notice;
  end = WithDriver(
      [&](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, CardPromptTemplate(), std::string(kNoticeDefaultPrompt));
        Expect(!(GetWindowLongPtrW(Control(dialog, kLabelId, true), GWL_STYLE) & SS_CENTER),
               "the notice is left-aligned");
        PressKey(thread, VK_RETURN);
      },
      [&] {
        return runner->RunCardPrompt({CardPromptKind::Notice, ""}, notice);
      });
  Expect(end == DialogEnd::Ok, "Enter on no button ends it with OK");

  PromptControl tabbed;
  end = WithDriver(
      [&](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        PressKey(thread, VK_TAB);
        // Tab is handled by the dialog's message loop some time after it is posted, and Enter
        // gives OK as long as no button has the focus.
        WaitUntil([&] { return Focus(thread) == GetDlgItem(dialog, IDCANCEL); },
                  "Tab to reach Cancel");
        PressKey(thread, VK_RETURN);
      },
      [&] {
        return runner->RunCardPrompt({CardPromptKind::Reinsert, "請插入晶片金融卡"}, tabbed);
      });
  Expect(end == DialogEnd::Cancel, "Enter on Cancel, once Tab put the focus there, cancels");

  PromptControl early;
  // The end comes first and no driver is running. If it were lost, nobody would close the prompt
  // and the ask would never return.
  early.EndOk();
  end = runner->RunCardPrompt({CardPromptKind::Notice, ""}, early);
  Expect(end == DialogEnd::Ok, "an end that came before the window ends it once it is there");
  return 0;
}

// The icon a message box shows; null when it shows none.
HICON BoxIcon(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // The low bits of a static control's style are a number and not separate flags, so the type is
    // masked out and compared as a whole.
    if (ClassOf(child) == "Static" &&
        (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)) {
      return reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    }
  }
  return nullptr;
}

// Whether some child of `box` reads `text`.
bool Shows(HWND box, const std::string& text) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (Text(child) == text) return true;
  }
  return false;
}

// Shows one box for each icon and checks its text, icon and single button before closing it.
int Message() {
  auto runner = Runner();
  struct Case {
    MessageIcon icon;
    int systemIcon;  // IDI_*; 0: no icon
    const char* name;
  };
  const Case cases[] = {
      {.icon = MessageIcon::Warning,
       .systemIcon = 32515,  // IDI_WARNING
       .name = "warning"},
      {.icon = MessageIcon::Error,
       .systemIcon = 32513,  // IDI_ERROR
       .name = "error"},
      {.icon = MessageIcon::None, .systemIcon = 0, .name = "no icon"},
  };
  for (const Case& c : cases) {
    WithDriver(
        [&](DWORD thread) {
          HWND box = WaitForDialog(thread, "使用者注意");
          // The box can be visible before it is made topmost, so this is waited for and not
          // checked just once.
          WaitUntil([&] { return (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; },
                    "the message box to be topmost");
          Expect(Shows(box, "讀卡機無回應"), std::string(c.name) + ": the box shows its text");
          // System icons are shared, so loading one again gives the same handle. That lets the
          // box's icon be compared by handle, and nothing has to be destroyed.
          HICON want = c.systemIcon ? LoadIconW(nullptr, MAKEINTRESOURCEW(c.systemIcon)) : nullptr;
          Expect(BoxIcon(box) == want, std::string(c.name) + ": and the system's icon for it");
          Expect(GetDlgItem(box, IDOK) && !GetDlgItem(box, IDCANCEL), "it has one button, OK");
          PostMessageW(box, WM_COMMAND, IDOK, 0);
        },
        [&] {
          runner->ShowMessage("讀卡機無回應", "使用者注意", c.icon);
          // WithDriver stores what the ask returns, and a void answer cannot be stored, hence the
          // dummy value.
          return 0;
        });
  }
  return 0;
}

// CancelAll is called from the driver's thread while the main thread is inside a dialog, first
// over a PIN entry and then over a message box.
int CancelAll() {
  auto runner = Runner();
  PinBlock block;
  bool ok = WithDriver(
      [&](DWORD thread) {
        WaitForDialog(thread);
        runner->CancelAll();
      },
      [&] { return runner->EnterPin("", block); });
  Expect(!ok, "CancelAll ends the open dialog as cancelled");
  // Runs without a driver: if a dialog did open, nobody would close it and the check would hang.
  // The same goes for the message below.
  Expect(!runner->ChooseReader({"A", "B"}), "and every later ask at once");
  runner->ShowMessage("x", "y", MessageIcon::None);

  // A new runner, because the first one refuses every ask from now on and would not show the box.
  auto boxed = Runner();
  WithDriver(
      [&](DWORD thread) {
        WaitForDialog(thread, "使用者注意");
        boxed->CancelAll();
      },
      [&] {
        boxed->ShowMessage("讀卡機無回應", "使用者注意", MessageIcon::Error);
        return 0;
      });
  // Getting here is the check itself: the message box had to close for the ask to return.
  Expect(true, "CancelAll ends an open message box");
  return 0;
}

// The center of `window` on the screen.
POINT Center(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Asks the test's driver to act on the X display; this program then waits for the effect.
void Xdotool(const std::string& args) { Say("@xdotool %s", args.c_str()); }

void ClickOn(HWND window) {
  POINT p = Center(window);
  Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
}

// The real mouse and keyboard of the X display, through Wine, into the dialogs.
int Typed() {
  auto runner = Runner();
  PinBlock block;
  bool ok = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        HWND edit = GetDlgItem(dialog, kIdPinEdit);
        ClickOn(edit);
        Xdotool("type --delay 30 12a-3");
        WaitUntil([&] { return EditLength(dialog) == 3; }, "three digits typed");
        ClickOn(KeyFor(dialog, 4));
        WaitUntil([&] { return EditLength(dialog) == 4; }, "a click on the key carrying 4");
        // The click left the focus on the key; digits typed before it returns would not reach the
        // edit.
        WaitUntil([&] { return Focus(thread) == edit; }, "the focus back on the edit");
        Xdotool("type --delay 30 59");
        WaitUntil([&] { return EditLength(dialog) == 6; }, "two more digits");
        Xdotool("key BackSpace");
        WaitUntil([&] { return EditLength(dialog) == 5; }, "Backspace to drop the last");
        Xdotool("type 6");
        WaitUntil([&] { return EditLength(dialog) == 6; }, "the sixth digit");
        // 1 2 3 4 5 6: with the caret after the 2, Shift+Delete drops the 3 as Delete does,
        // and Ctrl+Delete, Alt+Backspace and Shift+Insert change nothing.
        Xdotool("key Home Right Right ctrl+Delete alt+BackSpace shift+Insert shift+Delete");
        WaitUntil([&] { return EditLength(dialog) == 5; }, "Shift+Delete to drop one digit");
        Xdotool("type 7");
        WaitUntil([&] { return EditLength(dialog) == 6; }, "a digit in its place");
        Xdotool("key Return");
      },
      [&] { return runner->EnterPin("", block); });
  Expect(ok && BlockHex(block) == "127456FFFFFFFFFF", "the typed and clicked PIN is accepted");

  auto chosen = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        HWND list = GetDlgItem(dialog, kIdList);
        WaitUntil([&] { return Focus(thread) == list; }, "the focus on the reader list");
        Xdotool("key Down");
        WaitUntil([&] { return SendMessageW(list, CB_GETCURSEL, 0, 0) == 1; },
                  "Down to select the second reader");
        Xdotool("key Return");
      },
      [&] {
        return runner->ChooseReader({"Reader B", "Reader A"});
      });
  // The list shows Reader A and then Reader B, so Down selects Reader B, which was given first and
  // has index 0.
  Expect(chosen == 0u, "Down and Enter choose the reader that sorts second");

  PromptControl prompt;
  DialogEnd end = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        ClickOn(dialog);
        Xdotool("key Tab");
        WaitUntil([&] { return Focus(thread) == GetDlgItem(dialog, IDCANCEL); },
                  "Tab to reach Cancel");
        Xdotool("key space");
      },
      [&] {
        return runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, prompt);
      });
  Expect(end == DialogEnd::Cancel, "Space on Cancel cancels the prompt");
  return 0;
}

// What the dialogs paint: bitmap 201 tiled from the client area's corner, and the prompt in its
// colour over it, with no background of its own.
void CheckPaint(HWND dialog, uint32_t colorRef, const std::string& name) {
  constexpr uint32_t kRule = 0xBDD63A;  // row 21 of the picture: 189, 214, 58
  constexpr uint32_t kWhite = 0xFFFFFF;
  constexpr uint32_t kOrange = 0xFF6600;
  ScreenCapture shot(dialog);
  Expect(shot.Pixel(shot.Width() / 2, 21) == kRule, name + ": the band's rule runs along the top");
  if (shot.Height() > 300) {
    // Along the left edge, where no control is.
    int differing = 0;
    // The picture is 300 pixels high, so each pixel further down must equal the one 300 rows above
    // it. One single difference fails the check.
    for (int y = 300; y < shot.Height(); ++y)
      differing += shot.Pixel(2, y) != shot.Pixel(2, y - 300);
    Expect(differing == 0, name + ": the picture starts again 300 pixels lower, tiled");
  }
  HWND label = Control(dialog, kLabelId, true);
  RECT r;
  GetWindowRect(label, &r);
  // Turns the label's rectangle from screen coordinates into the dialog's client coordinates. The
  // count of 2 treats the rectangle as two points, its corners.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  const Rgb rgb = ColorRefToRgb(colorRef);
  // A COLORREF keeps red in the low byte, while the captured pixels are compared with red in the
  // high one: 0x00FF0000 is blue and becomes 0x0000FF here.
  const uint32_t color = static_cast<uint32_t>(rgb.r) << 16 | rgb.g << 8 | rgb.b;
  Expect(shot.Count(r, color) > 0,
         name + ": the prompt is drawn in " + kolvane::base::ColorRefToHex(colorRef));
  // Left out for an orange prompt, whose own pixels would be counted.
  if (color != kOrange) Expect(shot.Count(r, kOrange) == 0, name + ": and in no other colour");
  // The right and bottom edges of a rectangle lie just outside it, so the last pixel inside is one
  // less each way.
  Expect(shot.Pixel(r.right - 1, r.bottom - 1) == kWhite,
         name + ": the picture shows through the label around its text");
}

int Paint() {
  auto runner = Runner();
  auto check = [](uint32_t color, const std::string& name) {
    // Captures by value, since the returned driver runs after this call is over and its parameters
    // are gone.
    return [=](DWORD thread) {
      HWND dialog = WaitForDialog(thread);
      CheckPaint(dialog, color, name);
      // Closes the dialog so that the ask returns. The answers are ignored here, as the painting
      // is all this scenario looks at.
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    };
  };
  WithDriver(check(kPromptColor, "reader selection"), [&] {
    return runner->ChooseReader({"Reader A", "Reader B"});
  });
  PinBlock block;
  WithDriver(check(kPromptColor, "PIN entry"), [&] { return runner->EnterPin("", block); });
  WithDriver(check(0x00FF0000, "account confirmation"), [&] {
    return runner->ConfirmTransaction({{"2222", "1111"}, "<table></table>", 0x00FF0000});
  });
  PromptControl prompt;
  WithDriver(check(kPromptColor, "re-insert prompt"), [&] {
    return runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, prompt);
  });
  return 0;
}

void Save(HWND window, const std::string& path) {
  // Takes the whole window with its frame and title, not just the client area.
  Expect(ScreenCapture(window, ScreenCapture::Area::Window).SaveBmp(path), "saved " + path);
}

int Screenshots(const std::string& folder) {
  auto runner = Runner();
  // Builds a driver that waits for a dialog, saves its picture under the given name and cancels
  // it. The driver keeps copies of the name and the caption, because it runs after this call has
  // returned.
  auto shoot = [&](const std::string& name, const std::string& caption = {}) {
    return [=](DWORD thread) {
      HWND dialog = WaitForDialog(thread, caption);
      Save(dialog, folder + "\\" + name + ".bmp");
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    };
  };
  WithDriver(shoot("reader-select"), [&] {
    return runner->ChooseReader({"Virtual PCD 00 00", "Virtual PCD 00 01"});
  });
  PinBlock block;
  WithDriver(
      [&](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        Type(dialog, "123");
        Save(dialog, folder + "\\pin-entry.bmp");
        PressKey(thread, VK_RETURN);
        // The driver is called directly here, on the thread that already drives the PIN dialog, to
        // picture the warning on top of it. Its cancel and the one on the next line go to the same
        // thread's queue in that order, so the warning is told to close first.
        shoot("pin-warning", std::string(kPinWarningCaption))(thread);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      },
      [&] { return runner->EnterPin("", block); });
  WithDriver(shoot("account-confirm"), [&] {
    return runner->ConfirmTransaction(
        {{"0000123456789012", "0000987654321098"}, "<table></table>", kPromptColor});
  });
  PromptControl reinsert, notice;
  WithDriver(shoot("reinsert-prompt"), [&] {
    return runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, reinsert);
  });
  WithDriver(shoot("card-notice"), [&] {
    return runner->RunCardPrompt({CardPromptKind::Notice, ""}, notice);
  });
  WithDriver(shoot("message-box", "使用者注意"), [&] {
    runner->ShowMessage("晶片卡已被移除", "使用者注意", MessageIcon::Error);
    return 0;
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // One scenario per run. The status is 0 when its checks held, 1 when Fail ended the program, and
  // 2 for an unknown name or for screenshots without a folder.
  const std::string scenario = argc > 1 ? argv[1] : "";
  if (scenario == "templates") return Templates();
  if (scenario == "paint") return Paint();
  if (scenario == "typed") return Typed();
  if (scenario == "reader") return Reader();
  if (scenario == "pin") return Pin();
  if (scenario == "account") return Account();
  if (scenario == "account-page") return AccountPage();
  if (scenario == "prompt") return Prompt();
  if (scenario == "message") return Message();
  if (scenario == "cancel-all") return CancelAll();
  if (scenario == "screenshots" && argc == 3) return Screenshots(argv[2]);
  std::fprintf(
      stderr,
      "usage: dialog_check "
      "templates|reader|pin|account|account-page|prompt|message|cancel-all|screenshots DIR\n");
  return 2;
}
