#pragma once
#include <windows.h>

#include <string>

namespace kolvane::dialogs::win32 {

// A page shown inside a dialog by the system's WebBrowser control, hosted in place over a
// rectangle of the dialog: a blank document whose body becomes the given HTML once it has
// loaded. The page runs no script, opens no window and cannot navigate away; there is no
// context menu and no scroll bar. Needs an OLE apartment on the dialog's thread.
class HtmlView {
 public:
  HtmlView() = default;
  ~HtmlView() { Close(); }
  HtmlView(const HtmlView&) = delete;
  HtmlView& operator=(const HtmlView&) = delete;

  // Shows `page` (UTF-8) over `area`, in `dialog`'s client coordinates. False when the control
  // cannot be made or activated on this system: then there is no view.
  bool Create(HWND dialog, const RECT& area, const std::string& page);
  // Takes the control down; while the dialog's window still exists, before it goes.
  void Close();
  // Whether the control is up over the area, neither failed to come up nor hidden after its
  // blank document could not be made.
  bool Shown() const;

 private:
  class Host;
  Host* m_host = nullptr;  // one reference, held from Create to Close
};

}  // namespace kolvane::dialogs::win32
