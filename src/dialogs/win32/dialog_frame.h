#pragma once
#include <windows.h>

#include <functional>

#include "dialogs/prompt_labels.h"
#include "dialogs/win32/color_label.h"
#include "dialogs/win32/gdi_handles.h"

namespace kolvane::dialogs::win32 {

// The common frame of every dialog: a modal run of a resource template (captionless popup with a
// dialog frame), centred and made topmost, its client area tiled with bitmap 201 and its prompt
// drawn by a ColorLabel. Enter presses the focused button, also an owner-drawn one, and is OK on no
// button; Escape is Cancel. The modal loop is the frame's own: the dialog ends as OK only through
// End(IDOK), and a quit message ends it as cancelled (kept for the thread: quit_message.h).
class DialogFrame {
 public:
  DialogFrame(HINSTANCE module, int templateId) : m_module(module), m_templateId(templateId) {}
  virtual ~DialogFrame() = default;
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;

  // Runs the dialog on this thread until it ends; IDOK or IDCANCEL, and IDCANCEL when the
  // template cannot be made into a window. `opened` sees the window once it initialised.
  INT_PTR Run(const std::function<void(HWND)>& opened = {});
  HWND Window() const { return m_hwnd; }

 protected:
  // WM_INITDIALOG, after the frame's own steps (background brush); true lets the system set
  // the default focus.
  virtual bool OnInit() = 0;
  // WM_SHOWWINDOW, after the system's handling.
  virtual void OnShown() {}
  // A command other than OK and Cancel; true when handled.
  virtual bool OnCommand(int /*id*/, int /*code*/) { return false; }
  virtual void OnDrawItem(const DRAWITEMSTRUCT& /*item*/) {}
  // Any other message; true when handled.
  virtual bool OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) { return false; }
  virtual void Ok() { End(IDOK); }
  virtual void Cancel() { End(IDCANCEL); }

  void End(INT_PTR result);
  // Templates hold 16-bit ids, so the placeholders' -1 is 0xFFFF.
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id & 0xFFFF); }
  HINSTANCE Module() const { return m_module; }
  void AddLabel(const PromptLabel& label);

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Result(LRESULT result);
  // The focused owner-drawn button of this dialog: Enter presses it instead of OK.
  int FocusedOwnerDrawnButton() const;

  HINSTANCE m_module;
  int m_templateId;
  HWND m_hwnd = nullptr;
  bool m_ended = false;
  INT_PTR m_result = IDCANCEL;
  const std::function<void(HWND)>* m_opened = nullptr;
  Brush m_brBackground;
  ColorLabel m_lblPrompt;
};

}  // namespace kolvane::dialogs::win32
