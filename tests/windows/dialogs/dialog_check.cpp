// Drives the Win32 dialogs through the runner under Wine: dialog_check SCENARIO [DIR]. The ask
// runs on the main thread, as on the page's thread; a driver thread finds the dialog and sends
// it what a user would (keys, clicks), then checks what it shows and what the ask returned.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/color_label.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/pin_entry.h"
#include "dialogs/win32/wide_text.h"
#include "dialogs/win32/win32_dialog_runner.h"

namespace {

using namespace kolvane::dialogs;
using win32::Utf8;

constexpr int kWaitMs = 10000;
constexpr int kPollMs = 20;
constexpr int kLabelId = 0xFFFF;
// The keypad's layout in these tests: the key dealt i-th carries kLayout[i].
constexpr unsigned kLayout[10] = {7, 3, 0, 9, 1, 8, 2, 6, 4, 5};

void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& what) {
  Say("FAIL: %s", what.c_str());
  std::exit(1);
}

void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
  Say("ok: %s", what.c_str());
}

// Deals kLayout: each draw is a digit not dealt yet.
class LayoutSource : public RandomSource {
 public:
  std::optional<unsigned> Below(unsigned n) override { return kLayout[m_next++ % 10] % n; }

 private:
  size_t m_next = 0;
};

std::string Text(HWND hwnd) {
  wchar_t text[512];
  int n = GetWindowTextW(hwnd, text, 512);
  return Utf8(std::wstring_view(text, static_cast<size_t>(n)));
}

std::string ClassOf(HWND hwnd) {
  wchar_t cls[64];
  int n = GetClassNameW(hwnd, cls, 64);
  return Utf8(std::wstring_view(cls, static_cast<size_t>(n)));
}

// Polls `ready` until it holds; fails after kWaitMs.
void WaitUntil(const std::function<bool()>& ready, const std::string& what) {
  for (int waited = 0; !ready(); waited += kPollMs) {
    if (waited > kWaitMs) Fail("waited in vain: " + what);
    Sleep(kPollMs);
  }
}

struct Find {
  DWORD thread;
  std::string caption;
  HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM p) {
  auto& f = *reinterpret_cast<Find*>(p);
  if (IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770" &&
      (f.caption.empty() || Text(hwnd) == f.caption)) {
    f.found = hwnd;
  }
  return TRUE;
}

// A visible dialog-class window of `thread`, with `caption` when one is given.
HWND WaitForDialog(DWORD thread, const std::string& caption = {}) {
  Find find{thread, caption};
  WaitUntil(
      [&] {
        find.found = nullptr;
        EnumThreadWindows(find.thread, &Visit, reinterpret_cast<LPARAM>(&find));
        return find.found != nullptr;
      },
      "a dialog" + (caption.empty() ? std::string() : " captioned " + caption));
  return find.found;
}

HWND Focus(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(thread, &info);
  return info.hwndFocus;
}

// A key as the keyboard gives it, through the dialog's message loop.
void PressKey(DWORD thread, WPARAM key) {
  HWND target = Focus(thread);
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// Runs `drive` on a thread of its own while `ask` shows the dialog on this one.
template <class Ask>
auto WithDriver(const std::function<void(DWORD)>& drive, Ask ask) {
  const DWORD thread = GetCurrentThreadId();
  std::thread driver([&] { drive(thread); });
  auto result = ask();
  driver.join();
  return result;
}

// The child `id` (16 bits, as templates hold it) that is shown or hidden as `visible` says: the
// hidden placeholder and the prompt label have the same id.
HWND Control(HWND dialog, int id, bool visible) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == (id & 0xFFFF) && (IsWindowVisible(child) != FALSE) == visible) {
      return child;
    }
  }
  return nullptr;
}

// The frame, and every control as the template says, from the resources built in.
void CheckFrame(HWND dialog, const DialogTemplate& t, const std::string& label) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
  Expect((style & (WS_POPUP | DS_MODALFRAME)) == (WS_POPUP | DS_MODALFRAME) &&
             (style & (WS_CAPTION | WS_SYSMENU)) != WS_CAPTION && !(style & WS_SYSMENU),
         "dialog " + std::to_string(t.id) + " is a captionless modal popup");
  Expect(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST, "it is topmost");
  for (const ControlTemplate& c : t.controls) {
    const bool shown = (c.style & style::kVisible) != 0;
    Expect(Control(dialog, c.id, shown) != nullptr,
           "control " + std::to_string(c.id) + " is there, " + (shown ? "shown" : "hidden"));
  }
  HWND prompt = Control(dialog, kLabelId, true);
  Expect(prompt && Text(prompt) == label, "the prompt label reads " + label);
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  LRESULT n = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    wchar_t text[256];
    LRESULT length = SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(Utf8(std::wstring_view(text, static_cast<size_t>(length))));
  }
  return items;
}

HWND KeyFor(HWND dialog, unsigned digit) {
  for (size_t i = 0; i < 10; ++i) {
    if (kLayout[i] == digit) return GetDlgItem(dialog, PinEntryDialog::kDealOrder[i]);
  }
  return nullptr;
}

int EditLength(HWND dialog) { return GetWindowTextLengthW(GetDlgItem(dialog, kIdPinEdit)); }

void Type(HWND dialog, const std::string& keys) {
  for (char c : keys) SendMessageW(GetDlgItem(dialog, kIdPinEdit), WM_CHAR, c, 1);
}

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

std::string BlockHex(const PinBlock& block) {
  std::string hex;
  char byte[3];
  for (size_t i = 0; i < block.size(); ++i) {
    std::snprintf(byte, sizeof byte, "%02X", block[i]);
    hex += byte;
  }
  return hex;
}

// The dialog template resource as the module holds it (DLGTEMPLATE and its items).
struct ResourceControl {
  int id;
  std::string className;  // the system's name for a class given by its atom
  std::string text;
  int x, y, cx, cy;
  uint32_t style;
};
struct ResourceDialog {
  uint32_t style;
  int cx, cy, pointSize;
  std::string font;
  std::vector<ResourceControl> controls;
};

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
    uint16_t first;
    std::memcpy(&first, m_p, 2);
    if (first == 0xFFFF) {
      Word();
      return -static_cast<int>(Word());
    }
    text = String();
    return 0;
  }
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
    c.id = static_cast<int16_t>(r.Word());
    const int atom = -r.OrdinalOr(c.className);
    if (atom) c.className = AtomClass(atom);
    r.OrdinalOr(c.text);
    r.Skip(r.Word());
    d.controls.push_back(c);
  }
  return d;
}

std::string NameOf(ControlClass cls) {
  switch (cls) {
    case ControlClass::Button:
      return "Button";
    case ControlClass::Edit:
      return "Edit";
    case ControlClass::Static:
      return "Static";
    case ControlClass::ComboBox:
      return "ComboBox";
  }
  return "";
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
    for (size_t i = 0; i < d.controls.size(); ++i) {
      const ResourceControl& got = d.controls[i];
      const ControlTemplate& want = t->controls[i];
      Expect(got.id == want.id && lstrcmpiA(got.className.c_str(), NameOf(want.cls).c_str()) == 0 &&
                 got.text == want.text && got.x == want.x && got.y == want.y && got.cx == want.cx &&
                 got.cy == want.cy && got.style == want.style,
             name + ": control " + std::to_string(want.id) + " as the model has it (got id " +
                 std::to_string(got.id) + ", class " + got.className + ", \"" + got.text + "\", " +
                 std::to_string(got.x) + "," + std::to_string(got.y) + " " +
                 std::to_string(got.cx) + "x" + std::to_string(got.cy) + ", style " +
                 std::to_string(got.style) + ")");
    }
  }
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(201),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP info{};
  Expect(bitmap && GetObjectW(bitmap, sizeof info, &info) && info.bmWidth == 500 &&
             info.bmHeight == 300 && info.bmBitsPixel == 24,
         "bitmap 201 is 500 x 300 at 24 bits");
  DeleteObject(bitmap);
  return 0;
}

std::unique_ptr<DialogRunner> Runner() {
  return win32::MakeWin32DialogRunner(GetModuleHandleW(nullptr), std::make_unique<LayoutSource>());
}

int Reader() {
  auto runner = Runner();
  auto chosen = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, ReaderSelectTemplate(), std::string(kReaderPrompt));
        HWND list = GetDlgItem(dialog, kIdList);
        auto items = ListItems(list);
        Expect(items == std::vector<std::string>{"reader a", "Reader A", "Reader B"},
               "the readers are sorted, equal names in the given order");
        Expect(SendMessageW(list, CB_GETCURSEL, 0, 0) == 0, "the first one is selected");
        WaitUntil([&] { return Focus(thread) == list; }, "the focus on the list");
        PressKey(thread, VK_RETURN);
      },
      [&] {
        return runner->ChooseReader({"Reader B", "reader a", "Reader A"});
      });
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
  return 0;
}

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
        for (unsigned d : {3u, 4u, 5u, 6u}) SendMessageW(KeyFor(dialog, d), BM_CLICK, 0, 0);
        Expect(Text(edit) == "******", "typed digits and keypad clicks both give asterisks");
        Type(dialog, "a -");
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
  Expect(BlockHex(block) == "123456FFFFFFFFFF", "the block carries them");

  ok = WithDriver(
      [](DWORD thread) {
        HWND dialog = WaitForDialog(thread);
        CheckFrame(dialog, PinEntryTemplate(), "請再次輸入晶片金融卡密碼:");
        Type(dialog, "12345");
        PressKey(thread, VK_RETURN);
        HWND warning = WaitForDialog(thread, std::string(kPinWarningCaption));
        Expect(GetDlgItem(warning, IDCANCEL) != nullptr,
               "five digits get the warning, with Cancel");
        PostMessageW(warning, WM_COMMAND, IDCANCEL, 0);
        WaitUntil([&] { return !IsWindow(warning); }, "the warning to go");
        Expect(IsWindowVisible(dialog) && EditLength(dialog) == 5, "the entry stays as it was");
        Type(dialog, "67");
        HWND edit = GetDlgItem(dialog, kIdPinEdit);
        SendMessageW(edit, EM_SETSEL, 1, 4);
        SendMessageW(KeyFor(dialog, 9), BM_CLICK, 0, 0);
        Expect(EditLength(dialog) == 5, "a key replaces the three selected asterisks");
        Type(dialog, "0");
        // Enter on a focused key presses it.
        PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(KeyFor(dialog, 8)), TRUE);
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
        SendMessageW(list, CB_SETCURSEL, 1, 0);
        Click(dialog, IDOK);
      },
      [&] { return runner->ConfirmTransaction(request); });
  Expect(chosen == 1u, "OK confirms with the account selected");
  chosen = WithDriver([](DWORD thread) { Click(WaitForDialog(thread), IDCANCEL); },
                      [&] { return runner->ConfirmTransaction(request); });
  Expect(!chosen, "Cancel refuses");
  return 0;
}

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
        control.EndOk();
      },
      [&] {
        return runner->RunCardPrompt({CardPromptKind::Reinsert, ""}, control);
      });
  Expect(end == DialogEnd::Ok, "the card logic ends the prompt with OK");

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
        WaitUntil([&] { return Focus(thread) == GetDlgItem(dialog, IDCANCEL); },
                  "Tab to reach Cancel");
        PressKey(thread, VK_RETURN);
      },
      [&] {
        return runner->RunCardPrompt({CardPromptKind::Reinsert, "請插入晶片金融卡"}, tabbed);
      });
  Expect(end == DialogEnd::Cancel, "Enter on Cancel, once Tab put the focus there, cancels");

  PromptControl early;
  early.EndOk();
  end = runner->RunCardPrompt({CardPromptKind::Notice, ""}, early);
  Expect(end == DialogEnd::Ok, "an end that came before the window ends it once it is there");
  return 0;
}

int Message() {
  auto runner = Runner();
  WithDriver(
      [](DWORD thread) {
        HWND box = WaitForDialog(thread, "使用者注意");
        WaitUntil([&] { return (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; },
                  "the message box to be topmost");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      },
      [&] {
        runner->ShowMessage("讀卡機無回應", "使用者注意", MessageIcon::Warning);
        return 0;
      });
  Expect(true, "OK ends the message box");
  return 0;
}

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
  Expect(!runner->ChooseReader({"A", "B"}), "and every later ask at once");
  runner->ShowMessage("x", "y", MessageIcon::None);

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
  Expect(true, "CancelAll ends an open message box");
  return 0;
}

// The window as the screen shows it, as a 24-bit BMP.
void Capture(HWND window, const std::string& path) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);  // for the X server to show what was drawn; no result depends on it
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
  BITMAPFILEHEADER file{0x4D42, 0, 0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
  file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(h);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), stride * static_cast<DWORD>(h));
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  Expect(out.good(), "captured " + path);
}

int Screenshots(const std::string& folder) {
  auto runner = Runner();
  auto shoot = [&](const std::string& name, const std::string& caption = {}) {
    return [=](DWORD thread) {
      HWND dialog = WaitForDialog(thread, caption);
      Capture(dialog, folder + "\\" + name + ".bmp");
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
        Capture(dialog, folder + "\\pin-entry.bmp");
        PressKey(thread, VK_RETURN);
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
  const std::string scenario = argc > 1 ? argv[1] : "";
  if (scenario == "templates") return Templates();
  if (scenario == "reader") return Reader();
  if (scenario == "pin") return Pin();
  if (scenario == "account") return Account();
  if (scenario == "prompt") return Prompt();
  if (scenario == "message") return Message();
  if (scenario == "cancel-all") return CancelAll();
  if (scenario == "screenshots" && argc == 3) return Screenshots(argv[2]);
  std::fprintf(stderr,
               "usage: dialog_check "
               "templates|reader|pin|account|prompt|message|cancel-all|screenshots DIR\n");
  return 2;
}
